"""The real program polls the key combination while another program has the focus."""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
import harness  # noqa: E402

TITLE = "glanzer-key-test"
# The program takes its picture this long after the last capture command.
CAPTURE_DELAY = 0.5
# Keys held this long span a great many ticks of the program's 1 ms key poll.
POLL_SPAN = 0.1


class KeyCombination(harness.GlanzerTestCase):
    def setUp(self):
        super().setUp()
        self.xterm = None
        self.watch = harness.WindowWatch(self.env)

    def tearDown(self):
        super().tearDown()
        self.watch.close()
        if self.xterm:
            self.xterm.kill()
            self.xterm.wait(10)

    def start_terminal(self, command="exec sleep 600"):
        # A terminal that shows nothing of what is typed into it; in raw mode, a Ctrl+R typed
        # there is a byte for the program in it, not a key the terminal acts on.
        self.xterm = subprocess.Popen(
            ["xterm", "-geometry", "80x24+100+100", "-title", TITLE, "-e", "sh", "-c",
             "stty raw -echo; " + command],
            env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        terminal = harness.wait_for(lambda: harness.find_windows(TITLE, env=self.env), what="the terminal")[0]
        harness.xdotool("windowactivate", "--sync", str(terminal), env=self.env)
        return terminal

    def test_the_combination_captures_and_the_focused_terminal_receives_none_of_it(self):
        window = self.start()
        typed = os.path.join(self.home, "typed")
        terminal = self.start_terminal(f"exec cat > '{typed}'")
        # Caps Lock and Num Lock on change the modifier state the combination arrives with.
        for lock in (None, "Caps_Lock", "Num_Lock"):
            if lock:
                harness.xdotool("key", lock, env=self.env)
            harness.xdotool("windowactivate", "--sync", str(terminal), env=self.env)
            self.watch.watch(window)
            harness.xdotool("keydown", "ctrl+shift+r", env=self.env)
            harness.wait_for(lambda: window not in harness.find_windows("Glanzer", env=self.env),
                             what=f"the capture to start ({lock})")
            harness.xdotool("keyup", "ctrl+shift+r", env=self.env)
            harness.wait_for(lambda: window in harness.find_windows("Glanzer", env=self.env),
                             what=f"the main window back with the capture ({lock})")
            if lock:
                harness.xdotool("key", lock, env=self.env)
        # What the terminal gets from here on is the first it gets at all.
        harness.xdotool("windowactivate", "--sync", str(terminal), env=self.env)
        harness.xdotool("type", "marker", env=self.env)
        harness.wait_for(lambda: os.path.exists(typed) and os.path.getsize(typed) >= len("marker"),
                         what="the marker in the terminal's file")
        with open(typed, "rb") as f:
            self.assertEqual(f.read(), b"marker")

    def test_ctrl_shift_r_hides_the_window_and_brings_it_back(self):
        window = self.start()
        self.start_terminal()
        self.watch.watch(window)
        harness.xdotool("keydown", "ctrl+shift+r", env=self.env)
        harness.wait_for(lambda: window not in harness.find_windows("Glanzer", env=self.env),
                         what="the main window to leave the screen")
        # Held across two capture delays, the combination keeps the window away all along.
        self.watch.sync(window)
        self.assertEqual(self.watch.events, [("unmap", window)])
        time.sleep(2 * CAPTURE_DELAY)
        self.watch.sync(window)
        self.assertEqual(self.watch.events, [("unmap", window)])
        harness.xdotool("keyup", "ctrl+shift+r", env=self.env)
        harness.wait_for(lambda: window in harness.find_windows("Glanzer", env=self.env),
                         what="the main window to come back")
        self.assertIsNone(self.proc.poll())

    def test_ctrl_r_alone_and_an_empty_key_setting_capture_nothing(self):
        # A stored key position out of range leaves the key list without a selection.
        self.write_settings({"clé1": "1", "clé2": "2", "clé3": "99"})
        window = self.start()
        self.start_terminal()
        self.watch.watch(window)
        for keys in ("ctrl+r", "ctrl+shift", "ctrl+shift+r"):
            harness.xdotool("keydown", keys, env=self.env)
            # Once the program has seen the keys, a capture would unmap its window at the next poll.
            self.watch.sync(window)
            time.sleep(POLL_SPAN)
            self.watch.sync(window)
            self.assertEqual(self.watch.events, [], keys)
            harness.xdotool("keyup", keys, env=self.env)
        self.assertIsNone(self.proc.poll())
