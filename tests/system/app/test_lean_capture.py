"""A one-off capture to a file or standard output starts only what it needs: traced with strace,
the program opens no font file, reaches neither the session bus nor another process, and leaves
no settings behind. The picture it writes straight from the grab's shared memory is still the
screen's, a window partly off the screen included."""
import io
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
import harness  # noqa: E402

FONT_FILES = re.compile(r'"(/etc/fonts|/usr/share/fonts|/usr/share/fontconfig|/var/cache/fontconfig'
                        r'|[^"]*/\.?fontconfig)')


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
        calls = "trace=openat,open,connect,execve,clone,clone3,fork,vfork"
        # LeakSanitizer cannot run under ptrace; the untraced tests of the same runs look for leaks.
        env = dict(self.env, ASAN_OPTIONS=":".join(filter(None, [self.env.get("ASAN_OPTIONS"), "detect_leaks=0"])))
        proc = subprocess.run(["strace", "-f", "-qq", "-e", calls, "-o", log, harness.GLANZER, *args],
                              env=env, cwd=self.work, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        with open(log) as f:
            return proc, f.read().splitlines()

    def test_file_and_standard_output_open_no_font_and_reach_no_bus(self):
        bus = re.search(r"(?:path|abstract)=([^,;]+)", os.environ["DBUS_SESSION_BUS_ADDRESS"]).group(1)
        for args in (["--screen", "--output", "shot.png"], ["--screen", "-o", "-"], ["-s", "-o", "shot.jpg"]):
            proc, trace = self.traced(*args)
            self.assertEqual(proc.returncode, 0, (args, proc.stderr))
            self.assertEqual(proc.stdout[:8], b"\x89PNG\r\n\x1a\n" if args[-1] == "-" else b"", args)
            self.assertEqual([line for line in trace if FONT_FILES.search(line)], [], args)
            self.assertEqual([line for line in trace if "connect(" in line and bus in line], [], args)
            # Threads aside, the program is the only process: nothing is started, no bus daemon launched.
            self.assertEqual([line for line in trace if "execve(" in line and harness.GLANZER not in line], [], args)
            self.assertEqual([line for line in trace
                              if re.search(r"\b(v?fork|clone3?)\(", line) and "CLONE_THREAD" not in line], [], args)
        with open(os.path.join(self.work, "shot.png"), "rb") as f:
            self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")
        self.assertEqual(sorted(os.listdir(self.work)), ["shot.jpg", "shot.png"])
        self.assertEqual(os.listdir(self.config), [], "no settings written")

    def test_the_trace_sees_the_fonts_of_a_run_with_qt_gui(self):
        # Forced Null backends take the path with Qt's GUI, which reads the font configuration.
        self.env = dict(self.env, GLANZER_BACKENDS="null")
        _, trace = self.traced("--screen", "--output", "shot.png")
        self.assertTrue(any(FONT_FILES.search(line) for line in trace), "the Qt GUI reads the font configuration")

    def test_a_window_partly_off_the_screen_comes_back_with_black_outside(self):
        terminal = "glanzer-lean-terminal"
        xterm = subprocess.Popen(["xterm", "-geometry", "60x15+300+200", "-title", terminal, "-e", "sleep", "600"],
                                 env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(xterm.wait, 10)
        self.addCleanup(xterm.kill)
        window = harness.wait_for(lambda: harness.find_windows(terminal, env=self.env), what="the terminal")[0]
        harness.xdotool("windowmove", "--sync", str(window), "-200", "-100", env=self.env)
        harness.xdotool("windowactivate", "--sync", str(window), env=self.env)
        x, y, width, height = harness.window_geometry(window, env=self.env)
        extents = harness.run(["xprop", "-id", str(window), "_NET_FRAME_EXTENTS"], env=self.env).stdout
        left, right, top, bottom = (int(v) for v in extents.split("=")[1].split(","))
        frame = (x - left, y - top, width + left + right, height + top + bottom)
        self.assertLess(frame[0], 0)
        self.assertLess(frame[1], 0)

        proc = subprocess.run([harness.GLANZER, "--window", "--output", "window.png"], env=self.env, cwd=self.work,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        root = subprocess.run(["import", "-window", "root", "png:-"], env=self.env, check=True,
                              stdout=subprocess.PIPE, timeout=30).stdout
        with Image.open(os.path.join(self.work, "window.png")) as grabbed, Image.open(io.BytesIO(root)) as screen:
            grabbed, screen = grabbed.convert("RGB"), screen.convert("RGB")
            self.assertEqual(grabbed.size, frame[2:])
            visible = grabbed.crop((-frame[0], -frame[1], frame[2], frame[3]))
            shown = screen.crop((0, 0, frame[0] + frame[2], frame[1] + frame[3]))
            self.assertEqual(visible.tobytes(), shown.tobytes())
            for outside in ((0, 0), (-frame[0] - 1, 5), (5, -frame[1] - 1)):
                self.assertEqual(grabbed.getpixel(outside), (0, 0, 0), outside)


if __name__ == "__main__":
    unittest.main()
