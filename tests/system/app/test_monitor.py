"""A screen capture of the monitor under the pointer on X11: an X server wider than its one RandR
monitor, which lies on the right half; `--screen --monitor` takes that monitor's part of the root
window as `import` reads it, `--screen` the whole root."""
import io
import os
import subprocess
import sys
import tempfile
import shutil
import unittest

from PIL import Image
from Xlib import display
from Xlib.protocol import rq

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import harness  # noqa: E402

WIDTH, HEIGHT = 3840, 1080
MONITOR = (1920, 0, 1920, 1080)


class SetMonitor(rq.Request):
    """RandR's SetMonitor, built here: python-xlib's own cannot pack its monitor."""
    _request = rq.Struct(rq.Card8("opcode"), rq.Opcode(43), rq.RequestLength(), rq.Window("window"),
                         rq.Card32("name"), rq.Bool("primary"), rq.Bool("automatic"), rq.LengthOf("outputs", 2),
                         rq.Int16("x"), rq.Int16("y"), rq.Card16("width"), rq.Card16("height"),
                         rq.Card32("width_mm"), rq.Card32("height_mm"), rq.List("outputs", rq.Card32Obj))


def picture(data):
    with Image.open(io.BytesIO(data) if isinstance(data, bytes) else data) as image:
        return image.convert("RGB")


class MonitorUnderPointer(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="glanzer-monitor-")
        self.addCleanup(shutil.rmtree, self.home, True)
        read, write = os.pipe()
        self.server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", f"{WIDTH}x{HEIGHT}x24",
                                        "-nolisten", "tcp", "-noreset"], pass_fds=(write,), stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        self.addCleanup(self.server.wait, 10)
        self.addCleanup(self.server.kill)
        self.assertTrue(number, "Xvfb gave no display")
        runtime = os.path.join(self.home, "runtime")
        os.makedirs(runtime, mode=0o700)
        self.env = dict(os.environ, DISPLAY=f":{number}", XDG_RUNTIME_DIR=runtime, HOME=self.home,
                        XDG_CONFIG_HOME=os.path.join(self.home, "config"))
        self.env.pop("QT_QPA_PLATFORM", None)
        # The one monitor on the right half, with the server's one output.
        x = display.Display(self.env["DISPLAY"])
        root = x.screen().root
        output = root.xrandr_get_screen_resources().outputs[0]
        SetMonitor(display=x.display, opcode=x.query_extension("RANDR").major_opcode, window=root,
                   name=x.intern_atom("RIGHT"), primary=True, automatic=False, x=MONITOR[0], y=MONITOR[1],
                   width=MONITOR[2], height=MONITOR[3], width_mm=508, height_mm=286, outputs=[output])
        x.sync()
        monitors = [(m.x, m.y, m.width_in_pixels, m.height_in_pixels)
                    for m in root.xrandr_get_monitors(is_active=True).monitors]
        x.close()
        self.assertEqual(monitors, [MONITOR])
        # A gradient across the whole screen, in a window of its own (no window manager moves it), so
        # that each part of the screen differs from every other.
        gradient = os.path.join(self.home, "gradient.png")
        subprocess.run(["convert", "-size", f"{HEIGHT}x{WIDTH}", "gradient:red-blue", "-rotate", "90", gradient],
                       check=True, timeout=60)
        viewer = subprocess.Popen(["display", "-borderwidth", "0", "-geometry", f"{WIDTH}x{HEIGHT}+0+0", gradient],
                                  env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(viewer.wait, 10)
        self.addCleanup(viewer.kill)
        harness.wait_for(lambda: self.root().getpixel((10, 10)) != self.root().getpixel((WIDTH - 10, 10)),
                         timeout=30, what="the gradient shown")
        subprocess.run(["xdotool", "mousemove", "2500", "500"], env=self.env, check=True, timeout=30)

    def root(self):
        return picture(subprocess.run(["import", "-window", "root", "png:-"], env=self.env, check=True,
                                      stdout=subprocess.PIPE, timeout=60).stdout)

    def capture(self, *args):
        out = os.path.join(self.home, "shot.png")
        result = subprocess.run([harness.GLANZER, "--screen", *args, "--output", out], env=self.env, cwd=self.home,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        return picture(out)

    def test_monitor_is_its_part_of_the_root_window(self):
        root = self.root()
        self.assertEqual(root.size, (WIDTH, HEIGHT))
        x, y, w, h = MONITOR
        self.assertEqual(self.capture("--monitor").tobytes(), root.crop((x, y, x + w, y + h)).tobytes())
        self.assertEqual(self.capture().tobytes(), root.tobytes())


if __name__ == "__main__":
    unittest.main()
