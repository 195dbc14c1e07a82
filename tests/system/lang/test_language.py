"""The real program with the shipped language file: the exit prompt follows the stored language,
whether the file lies beside the program or in the installed data folder."""
import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
import harness  # noqa: E402


class ExitPrompt(harness.GlanzerTestCase):
    def ask_to_close(self, window):
        harness.xdotool("windowactivate", "--sync", str(window), env=self.env)
        harness.xdotool("key", "--clearmodifiers", "alt+F4", env=self.env)

    def answer(self, title, key):
        box = harness.wait_for(lambda: harness.find_windows(title, env=self.env), what=f"the prompt {title}")[0]
        harness.xdotool("windowactivate", "--sync", str(box), env=self.env, check=False)
        harness.xdotool("key", key, env=self.env)

    def test_english_beside_the_program(self):
        self.assertTrue(os.path.isfile(os.path.join(os.path.dirname(harness.GLANZER), "glanzerlang.ini")))
        self.write_settings({"Langu": "English"})
        window = self.start()
        self.ask_to_close(window)
        self.answer("Confirm", "Escape")
        harness.wait_for(lambda: not harness.find_windows("Confirm", env=self.env), what="the prompt to close")
        self.assertIsNone(self.proc.poll())
        self.assertFalse(harness.find_windows("Confirmation", env=self.env))

        self.ask_to_close(window)
        self.answer("Confirm", "Return")
        code, _, err = self.stop()
        self.assertEqual(code, 0, err)

    def test_german_from_the_installed_data_folder(self):
        prefix = os.path.join(self.home, "prefix")
        os.makedirs(os.path.join(prefix, "bin"))
        os.makedirs(os.path.join(prefix, "share", "glanzer"))
        program = os.path.join(prefix, "bin", "glanzer")
        shutil.copy(harness.GLANZER, program)
        # The window's module, which the program looks for beside itself first.
        shutil.copy(os.path.join(os.path.dirname(harness.GLANZER), "glanzer-window.so"), os.path.join(prefix, "bin"))
        shutil.copy(os.path.join(harness.SOURCE_DIR, "resources", "glanzerlang.ini"),
                    os.path.join(prefix, "share", "glanzer"))
        self.write_settings({"Langu": "Deutsch"})
        env = dict(self.env, XDG_DATA_DIRS=os.path.join(self.home, "nothing"))
        self.proc = subprocess.Popen([program], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        window = harness.wait_for(lambda: self._main_window(), timeout=20, what="the main window")
        self.ask_to_close(window)
        self.answer("Bestätigung", "Return")
        code, _, err = self.stop()
        self.assertEqual(code, 0, err)
        with open(self.settings_path(), encoding="utf-8") as f:
            self.assertIn("Langu=Deutsch", f.read())


if __name__ == "__main__":
    unittest.main()
