"""The real program on a real X server with a window manager: start, look, close."""
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
import harness  # noqa: E402


class StartAndQuit(harness.GlanzerTestCase):
    def test_close_box_asks_and_cancel_keeps_it_running_then_ok_exits(self):
        window = self.start()
        x, y, width, height = harness.window_geometry(window, env=self.env)
        self.assertEqual(width, 441)
        self.assertGreater(height, 410)
        # Centred on the 1920x1080 screen (within the window manager's frame).
        self.assertLess(abs((x + width / 2) - 960), 20)
        self.assertLess(abs((y + height / 2) - 540), 40)

        # First start: the settings file holds the defaults.
        with open(self.settings_path(), encoding="utf-8") as f:
            text = f.read()
        for line in ("clé1=1", "clé2=2", "clé3=17", "Langu=Français", "NomLogiciel=Glanzer"):
            self.assertIn(line, text)

        # The window manager's close request (what the close box sends).
        harness.run(["xdotool", "windowactivate", "--sync", str(window)], env=self.env)
        harness.run(["xdotool", "key", "--clearmodifiers", "alt+F4"], env=self.env)
        box = harness.wait_for(lambda: harness.find_windows("Confirmation", env=self.env), what="the prompt")[0]
        harness.run(["xdotool", "windowactivate", "--sync", str(box)], env=self.env, check=False)
        harness.run(["xdotool", "key", "Escape"], env=self.env)
        harness.wait_for(lambda: not harness.find_windows("Confirmation", env=self.env), what="the prompt to close")
        self.assertIsNone(self.proc.poll())
        self.assertEqual(harness.find_windows("Glanzer", env=self.env), [window])

        harness.run(["xdotool", "windowactivate", "--sync", str(window)], env=self.env)
        harness.run(["xdotool", "key", "--clearmodifiers", "alt+F4"], env=self.env)
        box = harness.wait_for(lambda: harness.find_windows("Confirmation", env=self.env), what="the prompt")[0]
        harness.run(["xdotool", "windowactivate", "--sync", str(box)], env=self.env, check=False)
        harness.run(["xdotool", "key", "Return"], env=self.env)
        code, _, err = self.stop()
        self.assertEqual(code, 0, err)

    def test_corrupt_settings_and_unwritable_folder_still_start(self):
        os.makedirs(os.path.dirname(self.settings_path()))
        with open(self.settings_path(), "wb") as f:
            f.write(os.urandom(5000) + "\n[HKEY_LOCAL_MACHINE\\software\\Glanzer\\Glanzer]\nclé3=9999\n".encode())
        self.start()
        self.assertIsNone(self.proc.poll())
        self.assertFalse(harness.find_windows("Confirmation", env=self.env))
        self.proc.kill()
        self.proc.wait()
        # A settings path that cannot be created: XDG_CONFIG_HOME is a file.
        blocker = os.path.join(self.home, "blocker")
        open(blocker, "w").close()
        env = dict(self.env, XDG_CONFIG_HOME=blocker)
        self.start(env=env)
        self.assertIsNone(self.proc.poll())


class NoDisplay(unittest.TestCase):
    def test_one_clear_line_and_exit_code_1(self):
        for display in (None, ":4242"):
            env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "QT_QPA_PLATFORM")}
            if display:
                env["DISPLAY"] = display
            proc = subprocess.run([harness.GLANZER], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                  text=True, timeout=30)
            self.assertEqual(proc.returncode, 1, proc.stderr)
            lines = [line for line in proc.stderr.splitlines() if line.strip()]
            self.assertEqual(len(lines), 1, proc.stderr)
            self.assertIn("display", lines[0])


if __name__ == "__main__":
    unittest.main()
