"""A region on an X desktop of several RandR monitors and at a high DPI, taken by the real
program from the command line with real pointer input, checked against ImageMagick's `import`."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
import harness  # noqa: E402


class XDesktop:
    """An X server of its own, of `size`, without a window manager; its root shows a noisy
    picture so that every pixel of a crop tells where it came from."""

    def __init__(self, size, dpi=None):
        self.folder = tempfile.mkdtemp(prefix="glanzer-monitors-")
        runtime = os.path.join(self.folder, "runtime")
        os.mkdir(runtime, 0o700)
        read, write = os.pipe()
        self.server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", f"{size}x24",
                                        "-nolisten", "tcp", "-noreset"], pass_fds=(write,), stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        if not number:
            raise AssertionError("Xvfb did not start")
        self.env = dict(os.environ, DISPLAY=f":{number}", XDG_RUNTIME_DIR=runtime, HOME=self.folder,
                        XDG_CONFIG_HOME=os.path.join(self.folder, "config"))
        self.env.pop("QT_QPA_PLATFORM", None)
        self.env.pop("WAYLAND_DISPLAY", None)
        if dpi:
            self.x("xprop", "-root", "-f", "RESOURCE_MANAGER", "8s", "-set", "RESOURCE_MANAGER", f"Xft.dpi:\t{dpi}\n")
        noise = os.path.join(self.folder, "noise.png")
        self.x("convert", "-size", size, "xc:gray", "+noise", "Random", noise)
        # display sets the root's background and ends with status 1 whatever happened: the screen tells.
        subprocess.run(["display", "-window", "root", noise], env=self.env, check=False, timeout=60)
        if len(set(self.screen().crop((0, 0, 200, 200)).getdata())) < 100:
            raise AssertionError("the root window does not show the noise")

    def x(self, *args):
        return subprocess.run(args, env=self.env, check=True, stdout=subprocess.PIPE, timeout=60).stdout

    def screen(self):
        path = os.path.join(self.folder, "screen.png")
        self.x("import", "-window", "root", path)
        with Image.open(path) as image:
            return image.convert("RGB")

    def overlays_shown(self, *areas):
        """Whether a window covering each of `areas` ((x, y, width, height), root pixels) is
        mapped."""
        tree = self.x("xwininfo", "-root", "-children").decode()
        return all(self.mapped(tree, "%dx%d+%d+%d" % (w, h, x, y)) for x, y, w, h in areas)

    def mapped(self, tree, geometry):
        for line in tree.splitlines():
            if f" {geometry} " in line:
                state = self.x("xwininfo", "-id", line.split()[0]).decode()
                if "Map State: IsViewable" in state:
                    return True
        return False

    def close(self):
        self.server.terminate()
        self.server.wait(10)
        shutil.rmtree(self.folder, ignore_errors=True)


LEFT = (0, 0, 1920, 1080)
RIGHT = (1920, 0, 1920, 1080)


def two_monitors():
    """A wide screen cut into two RandR monitors side by side."""
    desktop = XDesktop("3840x1080")
    desktop.x("xrandr", "--setmonitor", "LEFT", "1920/508x1080/286+0+0", "none")
    desktop.x("xrandr", "--setmonitor", "RIGHT", "1920/508x1080/286+1920+0", "none")
    return desktop


class Monitors(unittest.TestCase):
    def start_region(self, desktop, overlays):
        """`glanzer --region -o` once its `overlays` ((x, y, width, height)) show; the screen
        before, the process and its output file."""
        before = desktop.screen()
        out = os.path.join(desktop.folder, "region.png")
        proc = subprocess.Popen([harness.GLANZER, "--region", "-o", out], env=desktop.env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)
        self.addCleanup(lambda: proc.poll() is None and proc.kill())
        # Each overlay shows the frozen screen as soon as it is mapped.
        harness.wait_for(lambda: desktop.overlays_shown(*overlays), timeout=30, what="the region overlays")
        return before, proc, out

    def region(self, desktop, *drag, overlays):
        """`glanzer --region -o` with the pointer `drag` (root pixels) once the overlays show;
        the screen before, and the crop."""
        before, proc, out = self.start_region(desktop, overlays)
        moves = ["mousemove", str(drag[0][0]), str(drag[0][1]), "mousedown", "1"]
        for x, y in drag[1:]:
            moves += ["mousemove", str(x), str(y), "sleep", "0.1"]
        harness.xdotool(*moves, "mouseup", "1", env=desktop.env)
        _, err = proc.communicate(timeout=30)
        self.assertEqual(proc.returncode, 0, err)
        with Image.open(out) as image:
            return before, image.convert("RGB")

    def test_a_region_on_the_second_monitor_is_pixel_exact_and_stays_on_it(self):
        desktop = two_monitors()
        self.addCleanup(desktop.close)
        # One overlay per monitor, each over its own part of the screen.
        overlays = (LEFT, RIGHT)
        before, crop = self.region(desktop, (2001, 101), (2200, 200), (2401, 301), overlays=overlays)
        self.assertEqual(crop.size, (400, 200))
        self.assertEqual(crop.tobytes(), before.crop((2001, 101, 2401, 301)).tobytes())
        # A drag that leaves the monitor where it started ends at that monitor's edge.
        before, crop = self.region(desktop, (2001, 101), (1800, 200), (1500, 301), overlays=overlays)
        self.assertEqual(crop.tobytes(), before.crop((1920, 101, 2001, 301)).tobytes())
        # And so does one from the first monitor that runs onto the second.
        before, crop = self.region(desktop, (1700, 900), (2100, 1000), (2500, 1079), overlays=overlays)
        self.assertEqual(crop.tobytes(), before.crop((1700, 900, 1920, 1079)).tobytes())

    def test_escape_with_the_pointer_on_either_monitor_closes_every_overlay(self):
        desktop = two_monitors()
        self.addCleanup(desktop.close)
        for x, y in ((300, 300), (3000, 700)):
            with self.subTest(pointer=(x, y)):
                harness.xdotool("mousemove", str(x), str(y), env=desktop.env)
                _, proc, out = self.start_region(desktop, (LEFT, RIGHT))
                # The pointer crosses to the other monitor and back before the key.
                harness.xdotool("mousemove", str(3840 - x), str(y), "mousemove", str(x), str(y), "key", "Escape",
                                env=desktop.env)
                _, err = proc.communicate(timeout=30)
                self.assertEqual(proc.returncode, 3, err)
                self.assertFalse(os.path.exists(out))
                self.assertFalse(desktop.overlays_shown(LEFT) or desktop.overlays_shown(RIGHT))

    def test_a_region_at_192_dpi_is_the_native_pixels_under_the_pointer(self):
        desktop = XDesktop("1920x1080", dpi=192)
        self.addCleanup(desktop.close)
        # Odd corners: each lies half way through a logical pixel at scale 2.
        before, crop = self.region(desktop, (101, 51), (300, 200), (501, 301), overlays=[(0, 0, 1920, 1080)])
        self.assertEqual(crop.size, (400, 250))
        self.assertEqual(crop.tobytes(), before.crop((101, 51, 501, 301)).tobytes())


if __name__ == "__main__":
    unittest.main()
