"""A one-off capture to a file or standard output starts only what it needs: traced with strace,
the program opens no font file, reaches neither the session bus nor another process, and leaves
no settings behind, while the picture is still the screen's."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
import harness  # noqa: E402

FONT_FILES = re.compile(r'"(/etc/fonts|/usr/share/fonts|/usr/share/fontconfig|/var/cache/fontconfig|[^"]*/\.?fontconfig)')


class LeanCapture(harness.GlanzerTestCase):
    def setUp(self):
        super().setUp()
        if shutil.which("strace") is None:
            self.skipTest("needs strace")
        if "DBUS_SESSION_BUS_ADDRESS" not in os.environ:
            self.skipTest("needs a session bus: run under dbus-run-session")
        self.work = tempfile.mkdtemp(prefix="out-", dir=self.home)

    def traced(self, *args):
        """The program's exit code, standard output and the lines strace wrote of it and its children."""
        log = os.path.join(self.home, "trace")
        proc = subprocess.run(["strace", "-f", "-qq", "-e", "trace=openat,open,connect,execve,clone,clone3,fork,vfork",
                               "-o", log, harness.GLANZER, *args], env=self.env, cwd=self.work,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        with open(log) as f:
            return proc, f.read().splitlines()

    def test_file_and_standard_output_open_no_font_and_reach_no_bus(self):
        bus = re.search(r"(?:path|abstract)=([^,;]+)", os.environ["DBUS_SESSION_BUS_ADDRESS"]).group(1)
        for args in (["--screen", "--output", "shot.png"], ["--screen", "-o", "-"], ["-s", "-o", "shot.jpg"]):
            proc, trace = self.traced(*args)
            self.assertEqual(proc.returncode, 0, (args, proc.stderr))
            self.assertEqual([line for line in trace if FONT_FILES.search(line)], [], args)
            self.assertEqual([line for line in trace if "connect(" in line and bus in line], [], args)
            # Threads aside, the program is the only process: nothing is started, no bus daemon launched.
            self.assertEqual([line for line in trace if "execve(" in line and harness.GLANZER not in line], [], args)
            self.assertEqual([line for line in trace
                              if re.search(r"\b(v?fork|clone3?)\(", line) and "CLONE_THREAD" not in line], [], args)
        with open(os.path.join(self.work, "shot.png"), "rb") as f:
            self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")
        self.assertEqual(proc.stdout, b"")
        self.assertEqual(sorted(os.listdir(self.work)), ["shot.jpg", "shot.png"])
        self.assertEqual(os.listdir(self.config), [], "no settings written")

    def test_the_trace_sees_the_fonts_of_a_run_with_qt_gui(self):
        # Forced Null backends take the path with Qt's GUI, which reads the font configuration.
        env = dict(self.env, GLANZER_BACKENDS="null")
        log = os.path.join(self.home, "trace")
        subprocess.run(["strace", "-f", "-qq", "-e", "trace=openat,open", "-o", log, harness.GLANZER, "--screen",
                        "--output", "shot.png"], env=env, cwd=self.work, stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, timeout=120)
        with open(log) as f:
            self.assertTrue(any(FONT_FILES.search(line) for line in f), "the Qt GUI reads the font configuration")


if __name__ == "__main__":
    unittest.main()
