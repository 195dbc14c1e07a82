"""Save and print keep the picture shown when their dialog opened: the real program on the
tests' X server, under a session bus of its own, takes a second capture (asked over D-Bus by
`glanzer --capture`) while its save or print dialog is open. The file written afterwards is
read by PIL, the PDF rasterised by pdftoppm."""
import glob
import os
import subprocess
import sys
import tempfile
import unittest

from PIL import Image
from Xlib import X, display

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
import harness  # noqa: E402

RED = (255, 0, 0)
BLUE = (0, 0, 255)
# A patch of colour in a corner of the screen, away from the main window and its dialogs.
PATCH = (1520, 780, 400, 300)
# Bounds for waits only: a sanitised build on a busy machine may take this long to start.
BOUND = 120
# Down keys from the File menu opened by a click, with no entry chosen yet, to "Enregistrer" and to
# "Imprimer": the entries before them are "Commencer la capture" and "Ouvrir une image…".
SAVE_ENTRY = 3
PRINT_ENTRY = 4


class KeptPicture(harness.GlanzerTestCase):
    def setUp(self):
        super().setUp()
        if "DBUS_SESSION_BUS_ADDRESS" not in os.environ:
            self.skipTest("needs a session bus: run under dbus-run-session")
        self.work = tempfile.mkdtemp(prefix="out-", dir=self.home)
        # No print server: the print dialog offers printing to a PDF file only.
        self.env["CUPS_SERVER"] = os.path.join(self.home, "no-cups-here")
        self.x = display.Display(self.env["DISPLAY"])
        screen = self.x.screen()
        x, y, width, height = PATCH
        # Not managed by the window manager: it stays exactly where it is put.
        self.patch = screen.root.create_window(x, y, width, height, 0, screen.root_depth, X.InputOutput,
                                               X.CopyFromParent, override_redirect=True)
        self.paint(RED)
        self.patch.map()
        self.x.sync()

    def tearDown(self):
        self.patch.destroy()
        self.x.close()
        super().tearDown()
        if self.proc:
            self.proc.stdout.close()
            self.proc.stderr.close()

    def paint(self, rgb):
        colour = self.x.screen().default_colormap.alloc_color(*(c * 257 for c in rgb)).pixel
        self.patch.change_attributes(background_pixel=colour)
        self.patch.clear_area(0, 0, 0, 0)
        self.x.sync()

    def xdotool(self, *args):
        harness.run(["xdotool", *map(str, args)], env=self.env)

    def start_glanzer(self):
        self.proc = subprocess.Popen([harness.GLANZER], env=self.env, cwd=self.work, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True)
        return harness.wait_for(self._main_window, timeout=BOUND, what="the main window")

    def capture(self, window):
        """A capture asked of the running instance; returns once its picture is in place."""
        watch = harness.WindowWatch(self.env)
        try:
            watch.watch(window)
            asked = subprocess.run([harness.GLANZER, "--capture"], env=self.env, cwd=self.work, timeout=BOUND,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            self.assertEqual(asked.returncode, 0, asked.stderr)
            # The window hides for the capture and comes back once the picture is taken.
            harness.wait_for(lambda: watch.sync(window, timeout=BOUND) or ("map", window) in watch.events,
                             timeout=BOUND, what="the window to come back after the capture")
            self.assertEqual(watch.events[:2], [("unmap", window), ("map", window)])
        finally:
            watch.close()

    def open_from_file_menu(self, window, entries_down):
        """Opens the File menu with a click on its title, and picks the entry `entries_down` down
        (separators are skipped); returns the dialog window that opens."""
        self.xdotool("windowactivate", "--sync", window)
        x, y, _, _ = harness.window_geometry(window, env=self.env)
        self.xdotool("mousemove", x + 15, y + 8, "click", 1)
        # The menu is open once the program has handled the click; the keys then go to it.
        watch = harness.WindowWatch(self.env)
        try:
            watch.sync(window, timeout=BOUND)
        finally:
            watch.close()
        for _ in range(entries_down):
            self.xdotool("key", "Down")
        self.xdotool("key", "Return")
        return harness.wait_for(lambda: self.other_window(window), timeout=BOUND, what="the dialog")

    def other_window(self, main):
        found = harness.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.proc.pid)], env=self.env,
                            check=False).stdout.split()
        # Qt's own hidden helpers carry no title; a dialog has one.
        for window in map(int, found):
            if window != main and harness.run(["xdotool", "getwindowname", str(window)], env=self.env,
                                              check=False).stdout.strip():
                return window
        return None

    def count(self, picture, rgb, tolerance=40):
        return sum(1 for p in picture.convert("RGB").getdata()
                   if all(abs(a - b) <= tolerance for a, b in zip(p, rgb)))

    def test_save_writes_the_picture_the_dialog_was_opened_for(self):
        window = self.start_glanzer()
        self.capture(window)
        dialog = self.open_from_file_menu(window, SAVE_ENTRY)

        self.paint(BLUE)
        self.capture(window)

        path = os.path.join(self.work, "gardee.bmp")
        self.xdotool("windowactivate", "--sync", dialog)
        # The name field has the focus and holds "Sans_Nom"; the first format is BMP. The dialog shows
        # the program's working folder: a bare name is typed there, as a typed path makes the field
        # complete over the folders it passes, and that completion can take the Return.
        self.xdotool("key", "--clearmodifiers", "ctrl+a")
        self.xdotool("type", "--delay", "10", os.path.basename(path))
        self.xdotool("key", "Return")
        harness.wait_for(lambda: os.path.exists(path), timeout=BOUND, what="the saved file")
        self.assertIsNone(self.proc.poll(), "the program ended")
        with Image.open(path) as saved:
            self.assertEqual(saved.format, "BMP")
            self.assertEqual(saved.size, (1920, 1080))
            x, y, width, height = PATCH
            centre = saved.convert("RGB").getpixel((x + width // 2, y + height // 2))
        self.assertEqual(centre, RED, "the file holds the picture shown when the dialog opened")

    def test_print_prints_the_picture_the_dialog_was_opened_for(self):
        window = self.start_glanzer()
        self.capture(window)
        dialog = self.open_from_file_menu(window, PRINT_ENTRY)

        self.paint(BLUE)
        self.capture(window)

        self.xdotool("windowactivate", "--sync", dialog)
        # With no printer the dialog prints to a PDF file of its own naming; Return is "Print".
        self.xdotool("key", "Return")
        pdfs = harness.wait_for(lambda: glob.glob(os.path.join(self.home, "**", "*.pdf"), recursive=True),
                                timeout=BOUND, what="the PDF file")
        self.assertEqual(len(pdfs), 1, pdfs)
        # The file is complete once the dialog is gone and the program answers again.
        harness.wait_for(lambda: self.other_window(window) is None, timeout=BOUND, what="the print dialog to close")
        watch = harness.WindowWatch(self.env)
        try:
            watch.sync(window, timeout=BOUND)
        finally:
            watch.close()
        self.assertIsNone(self.proc.poll(), "the program ended")
        page = os.path.join(self.home, "page")
        harness.run(["pdftoppm", "-r", "40", "-png", "-singlefile", pdfs[0], page], env=self.env)
        with Image.open(page + ".png") as printed:
            reds, blues = self.count(printed, RED), self.count(printed, BLUE)
        self.assertGreater(reds, 100, "the patch as it was when the dialog opened is on the page")
        self.assertEqual(blues, 0, "nothing of the capture taken while the dialog was open")


if __name__ == "__main__":
    unittest.main()
