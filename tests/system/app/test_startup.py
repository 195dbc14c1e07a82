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
        for line in ("clé1=1", "clé2=2", "clé3=17", "Langu=Français", "MailSMTP=", "MailEnvoiDe="):
            self.assertIn(line, text)
        self.assertNotIn("NomLogiciel", text)

        # The window manager's close request (what the close box sends).
        harness.xdotool("windowactivate", "--sync", str(window), env=self.env)
        harness.xdotool("key", "--clearmodifiers", "alt+F4", env=self.env)
        box = harness.wait_for(lambda: harness.find_windows("Confirmation", env=self.env), what="the prompt")[0]
        harness.xdotool("windowactivate", "--sync", str(box), env=self.env, check=False)
        harness.xdotool("key", "Escape", env=self.env)
        harness.wait_for(lambda: not harness.find_windows("Confirmation", env=self.env), what="the prompt to close")
        self.assertIsNone(self.proc.poll())
        self.assertEqual(harness.find_windows("Glanzer", env=self.env), [window])

        harness.xdotool("windowactivate", "--sync", str(window), env=self.env)
        harness.xdotool("key", "--clearmodifiers", "alt+F4", env=self.env)
        box = harness.wait_for(lambda: harness.find_windows("Confirmation", env=self.env), what="the prompt")[0]
        harness.xdotool("windowactivate", "--sync", str(box), env=self.env, check=False)
        harness.xdotool("key", "Return", env=self.env)
        code, _, err = self.stop()
        self.assertEqual(code, 0, err)

    def test_many_values_and_no_defaults_take_one_write_and_the_next_start_none(self):
        # A file from elsewhere: many values, none of Glanzer's defaults, one not in UTF-8.
        before = b"[HKEY_LOCAL_MACHINE\\software\\Glanzer\\Glanzer]\nMailEnvoiDe=andr\xe9@example.org\n"
        before += b"".join(b"v%d=texte %d\n" % (i, i) for i in range(100000))
        os.makedirs(os.path.dirname(self.settings_path()))
        with open(self.settings_path(), "wb") as f:
            f.write(before)
        for start in ("first", "next"):
            self.start()
            # The window shows once the settings are done with.
            self.proc.kill()
            self.proc.wait()
            info = os.stat(self.settings_path())
            if start == "first":
                with open(self.settings_path(), "rb") as f:
                    after = f.read()
                self.assertEqual(after[:len(before)], before)
                added = after[len(before):].decode()
                self.assertEqual(added, "Langu=Français\nclé1=1\nclé2=2\nclé3=17\nMailSMTP=\n")
                written = (info.st_ino, info.st_mtime_ns, info.st_size)
        self.assertEqual((info.st_ino, info.st_mtime_ns, info.st_size), written)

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
