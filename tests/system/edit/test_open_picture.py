"""`glanzer PICTURE` on the tests' X server under a session bus of its own: the picture opens in the
window started for it, a second one is handed to that running window over the bus, and a picture
bomb is refused there with a message while the picture shown stays."""
import io
import os
import struct
import subprocess
import sys
import unittest
import zlib

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
import harness  # noqa: E402


def noise_png(path, size):
    picture = Image.frombytes("RGB", size, os.urandom(size[0] * size[1] * 3))
    picture.save(path, "PNG")
    return picture.tobytes()[:32 * 3]


def bomb_png(path, side):
    """A small PNG whose header claims side x side pixels."""
    encoded = io.BytesIO()
    Image.new("RGB", (8, 8), (255, 0, 0)).save(encoded, "PNG")
    data = bytearray(encoded.getvalue())
    data[16:24] = struct.pack(">II", side, side)
    data[29:33] = struct.pack(">I", zlib.crc32(bytes(data[12:29])))
    with open(path, "wb") as f:
        f.write(data)


class OpenPicture(harness.GlanzerTestCase):
    def setUp(self):
        super().setUp()
        if "DBUS_SESSION_BUS_ADDRESS" not in os.environ:
            self.skipTest("needs a session bus: run under dbus-run-session")

    def shows(self, window, first_pixels):
        def shown():
            out = subprocess.run(["import", "-window", str(window), "png:-"], env=self.env,
                                 stdout=subprocess.PIPE, timeout=60).stdout
            if not out:
                return False
            with Image.open(io.BytesIO(out)) as image:
                return first_pixels in image.convert("RGB").tobytes()
        return shown

    def test_a_picture_opens_is_handed_over_and_a_bomb_is_refused(self):
        first = os.path.join(self.home, "premier.png")
        second = os.path.join(self.home, "second.png")
        bomb = os.path.join(self.home, "bombe.png")
        first_pixels = noise_png(first, (300, 200))
        second_pixels = noise_png(second, (240, 160))
        bomb_png(bomb, 60000)

        window = self.start([first])
        harness.wait_for(self.shows(window, first_pixels), timeout=60, interval=0.2,
                         what="the window to show the picture named on its command line")

        # A second start hands its picture, by a path relative to its own folder, to the window
        # already running, and ends at once.
        handed = subprocess.run([harness.GLANZER, "second.png"], env=self.env, cwd=self.home,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=60)
        self.assertEqual(handed.returncode, 0, handed.stderr)
        harness.wait_for(self.shows(window, second_pixels), timeout=60, interval=0.2,
                         what="the running window to show the picture handed to it")

        refused = subprocess.run([harness.GLANZER, bomb], env=self.env, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, text=True, timeout=60)
        self.assertEqual(refused.returncode, 0, refused.stderr)
        # The running window says so in a message box of its own, and keeps the picture it shows.
        harness.wait_for(lambda: len(harness.find_windows("Glanzer", env=self.env)) == 2, timeout=60,
                         what="the message refusing the bomb")
        box = [w for w in harness.find_windows("Glanzer", env=self.env) if w != window][0]
        harness.xdotool("windowactivate", "--sync", str(box), env=self.env)
        harness.xdotool("key", "Return", env=self.env)
        harness.wait_for(lambda: harness.find_windows("Glanzer", env=self.env) == [window], timeout=60,
                         what="the message to close")
        harness.wait_for(self.shows(window, second_pixels), timeout=60, interval=0.2,
                         what="the picture shown before to stay")
        self.assertIsNone(self.proc.poll())


if __name__ == "__main__":
    unittest.main()
