"""The command line of the real program on the tests' X server, under a session bus of its own:
one running instance and the pictures handed to it, one-off captures to a file (special files
too), standard output and the clipboard, failing or closed standard streams, what the background
process keeps of its caller, and the answers to bad input. Pictures are checked against
ImageMagick's own grab of the screen, decoded by PIL, ImageMagick and pngcheck."""
import fcntl
import io
import os
import signal
import socket
import stat
import struct
import subprocess
import sys
import tempfile
import time
import unittest

import dbus
from PIL import Image
from Xlib import X, display

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
import harness  # noqa: E402

MANAGER = os.path.join(os.path.dirname(__file__), "clipboard_manager.py")
TERMINAL = "glanzer-cli-terminal"


def pixels(source):
    """A picture's size and RGB bytes, decoded by PIL from a path or from bytes."""
    with Image.open(io.BytesIO(source) if isinstance(source, bytes) else source) as image:
        return image.size, image.convert("RGB").tobytes()


class CommandLine(harness.GlanzerTestCase):
    def setUp(self):
        super().setUp()
        if "DBUS_SESSION_BUS_ADDRESS" not in os.environ:
            self.skipTest("needs a session bus: run under dbus-run-session")
        self.work = tempfile.mkdtemp(prefix="out-", dir=self.home)
        self.others = []
        self.x = display.Display(self.env["DISPLAY"])

    def tearDown(self):
        # A background process a failed test left serving the clipboard.
        for pid in self.background_programs():
            if self.proc is None or pid != self.proc.pid:
                os.kill(pid, signal.SIGKILL)
        for proc in self.others:
            if proc.poll() is None:
                proc.kill()
            proc.wait(10)
            for stream in (proc.stdin, proc.stdout, proc.stderr):
                if stream:
                    stream.close()
        self.x.close()
        super().tearDown()

    # The program and what it leaves.

    def glanzer(self, *args, timeout=30):
        return subprocess.run([harness.GLANZER, *args], env=self.env, cwd=self.work, timeout=timeout,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def shell(self, script, *args, timeout=60):
        """Runs `script` in sh with the program as $0 and `args` after it, its streams as the script
        leaves them."""
        return subprocess.run(["sh", "-c", script, harness.GLANZER, *args], env=self.env, cwd=self.work,
                              timeout=timeout, stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def spawn(self, *args, **kwargs):
        proc = subprocess.Popen([harness.GLANZER, *args], env=self.env, cwd=self.work, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, **kwargs)
        self.others.append(proc)
        return proc

    def background_programs(self):
        """PIDs of glanzer processes of this test still alive, whatever their parent."""
        found = []
        marker = f"HOME={self.home}".encode()
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                if os.readlink(f"/proc/{pid}/exe") != os.path.realpath(harness.GLANZER):
                    continue
                with open(f"/proc/{pid}/environ", "rb") as f:
                    if marker in f.read().split(b"\0"):
                        found.append(int(pid))
            except OSError:
                continue
        return [pid for pid in found if not self.ended(pid)]

    @staticmethod
    def ended(pid):
        # Nobody may reap an orphan here: a zombie has ended too.
        try:
            with open(f"/proc/{pid}/stat") as f:
                return f.read().rsplit(")", 1)[1].split()[0] == "Z"
        except OSError:
            return True

    def files(self):
        return sorted(os.listdir(self.work))

    # The screen as others see it.

    def reference(self, crop=None):
        args = ["import", "-window", "root"]
        if crop:
            args += ["-crop", "{2}x{3}+{0}+{1}".format(*crop), "+repage"]
        out = subprocess.run(args + ["png:-"], env=self.env, check=True, stdout=subprocess.PIPE, timeout=30).stdout
        return pixels(out)

    def assert_imagemagick_reads_it_as(self, png, reference_png):
        compare = harness.run(["compare", "-metric", "AE", png, reference_png, "null:"], env=self.env, check=False)
        self.assertEqual(compare.stderr.strip(), "0", compare.stderr)

    def keyboard_grabbed(self):
        """Whether another client holds the keyboard (our own grab is refused then)."""
        status = self.x.screen().root.grab_keyboard(False, X.GrabModeAsync, X.GrabModeAsync, X.CurrentTime)
        if status == X.GrabSuccess:
            self.x.ungrab_keyboard(X.CurrentTime)
            self.x.sync()
        return status == X.AlreadyGrabbed

    def take_clipboard(self):
        window = self.x.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
        window.set_selection_owner(self.x.intern_atom("CLIPBOARD"), X.CurrentTime)
        self.x.sync()

    def clipboard_png(self):
        return subprocess.run(["xclip", "-selection", "clipboard", "-t", "image/png", "-o"], env=self.env,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30).stdout

    def start_terminal(self):
        xterm = subprocess.Popen(["xterm", "-geometry", "60x15+300+200", "-title", TERMINAL, "-e", "sleep", "600"],
                                 env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.others.append(xterm)
        window = harness.wait_for(lambda: harness.find_windows(TERMINAL, env=self.env), what="the terminal")[0]
        harness.xdotool("windowactivate", "--sync", str(window), env=self.env)
        return window

    def active_window(self):
        return int(harness.xdotool("getactivewindow", env=self.env, check=False) or 0)


class OneRunningInstance(CommandLine):
    def test_a_second_start_raises_the_first_and_exits_0(self):
        window = self.start()
        terminal = self.start_terminal()
        self.assertEqual(self.active_window(), terminal)
        second = self.glanzer()
        self.assertEqual(second.returncode, 0, second.stderr)
        harness.wait_for(lambda: self.active_window() == window, what="the first window to come forward")
        self.assertEqual(harness.find_windows("Glanzer", env=self.env), [window])
        self.assertIsNone(self.proc.poll())

    def assert_capture_hides_and_brings_back(self, window):
        watch = harness.WindowWatch(self.env)
        try:
            watch.watch(window)
            answer = self.glanzer("--capture")
            self.assertEqual(answer.returncode, 0, answer.stderr)
            # The window gets out of the picture for the capture, then comes back. Its unmap and map
            # are read from the X server's events: a poll of the visible windows can fall entirely
            # within the half second it is away on a loaded machine.
            harness.wait_for(lambda: watch.sync(window) or ("map", window) in watch.events,
                             what="the window to hide for the capture and come back")
            self.assertEqual(watch.events, [("unmap", window), ("map", window)])
        finally:
            watch.close()
        self.assertEqual(harness.find_windows("Glanzer", env=self.env), [window])

    def test_capture_makes_the_running_instance_capture(self):
        self.assert_capture_hides_and_brings_back(self.start())

    def test_capture_with_none_running_starts_the_instance(self):
        self.proc = self.spawn("--capture")
        window = harness.wait_for(lambda: harness.find_windows("Glanzer", env=self.env), timeout=20,
                                  what="the window")[0]
        # Its own capture may not have run yet: the window hides for it and comes back. It is
        # over once the window has stayed on screen for longer than a capture takes.
        shown_since = [time.monotonic()]

        def settled():
            if window not in harness.find_windows("Glanzer", env=self.env):
                shown_since[0] = time.monotonic()
                return False
            return time.monotonic() - shown_since[0] > 1.5

        harness.wait_for(settled, timeout=20, what="the window, after its own capture")
        self.assertEqual(self.background_programs(), [self.proc.pid])
        # It answers the next start as the running instance.
        self.assert_capture_hides_and_brings_back(window)
        self.assertIsNone(self.proc.poll())

    def test_a_one_off_capture_with_no_destination_opens_in_the_running_viewer(self):
        window = self.start()
        before = subprocess.run(["import", "-window", str(window), "png:-"], env=self.env,
                                stdout=subprocess.PIPE, check=True).stdout
        answer = self.glanzer("--screen")
        self.assertEqual(answer.returncode, 0, answer.stderr)
        # The viewer tab now shows the picture: the window looks different.
        harness.wait_for(lambda: subprocess.run(["import", "-window", str(window), "png:-"], env=self.env,
                                                stdout=subprocess.PIPE).stdout != before,
                         what="the viewer to show the picture")
        self.assertEqual(harness.find_windows("Glanzer", env=self.env), [window])
        self.assertEqual(self.background_programs(), [self.proc.pid], "only the running instance is left")


class LargePictureToTheRunningWindow(CommandLine):
    """A screen of noise whose PNG is larger than a D-Bus message may carry, on an X server of the
    test's own."""

    WIDTH, HEIGHT = 7680, 4320

    def setUp(self):
        super().setUp()
        self.x_dir = tempfile.mkdtemp(prefix="x-", dir=self.home)
        os.makedirs(os.path.join(self.x_dir, "runtime"), mode=0o700)
        reading, writing = os.pipe()
        self.server = subprocess.Popen(["Xvfb", "-displayfd", str(writing), "-screen", "0",
                                        f"{self.WIDTH}x{self.HEIGHT}x24", "-fbdir", self.x_dir, "-nolisten", "tcp"],
                                       pass_fds=[writing], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(writing)
        with os.fdopen(reading) as f:
            number = f.readline().strip()
        self.assertTrue(number, "Xvfb did not start")
        self.env = dict(self.env, DISPLAY=":" + number, XDG_RUNTIME_DIR=os.path.join(self.x_dir, "runtime"))

    def tearDown(self):
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait(10)
        self.server.terminate()
        self.server.wait(30)
        super().tearDown()

    def paint_noise(self):
        """Fills the screen with random pixels, written straight into the server's frame buffer
        (an XWD file of -fbdir); gives the top row's first 32 as RGB bytes."""
        with open(os.path.join(self.x_dir, "Xvfb_screen0"), "r+b") as frame:
            header = struct.unpack(">25I", frame.read(100))
            header_size, bytes_per_line, colours = header[0], header[12], header[19]
            self.assertEqual(header[11], 32, "four bytes a pixel")
            frame.seek(header_size + colours * 12)  # an XWD colour entry is 12 bytes
            noise = os.urandom(bytes_per_line * self.HEIGHT)
            frame.write(noise)
        # Pixels are stored blue, green, red, unused.
        return b"".join(bytes((noise[i + 2], noise[i + 1], noise[i])) for i in range(0, 32 * 4, 4))

    def test_a_screen_of_noise_is_shown_by_the_running_window(self):
        window = self.start()
        first_pixels = self.paint_noise()
        answer = self.glanzer("--screen", timeout=600)
        self.assertEqual(answer.returncode, 0, answer.stderr)

        def shown():
            out = subprocess.run(["import", "-window", str(window), "png:-"], env=self.env,
                                 stdout=subprocess.PIPE, timeout=60).stdout
            return out and first_pixels in pixels(out)[1]

        # The viewer shows the picture from its top left corner.
        harness.wait_for(shown, timeout=120, interval=0.5, what="the viewer to show the noise")
        self.assertEqual(self.background_programs(), [self.proc.pid], "only the running instance is left")


class PictureHandedToTheRunningWindow(CommandLine):
    """ShowPicture on the bus, called as any program on the session bus could: only a sealed file in
    memory holding a PNG is taken."""

    @staticmethod
    def memory_file(data, seals):
        fd = os.memfd_create("picture", os.MFD_CLOEXEC | os.MFD_ALLOW_SEALING)
        os.write(fd, data)
        if seals:
            fcntl.fcntl(fd, fcntl.F_ADD_SEALS, seals)
        return fd

    def show(self, fd):
        """The bus's error name for the call, or None when it was taken."""
        bus = dbus.SessionBus()
        method = bus.get_object("example.glanzer.Glanzer", "/example/glanzer/Glanzer").get_dbus_method(
            "ShowPicture", "example.glanzer.Glanzer")
        try:
            method(dbus.types.UnixFd(fd), timeout=60)
            return None
        except dbus.exceptions.DBusException as e:
            return e.get_dbus_name()
        finally:
            os.close(fd)

    def test_only_a_sealed_memory_file_holding_a_png_is_shown(self):
        window = self.start()
        picture = Image.frombytes("RGB", (300, 200), os.urandom(300 * 200 * 3))
        encoded = io.BytesIO()
        picture.save(encoded, "PNG")
        png = encoded.getvalue()
        sealed = fcntl.F_SEAL_WRITE | fcntl.F_SEAL_SHRINK | fcntl.F_SEAL_GROW | fcntl.F_SEAL_SEAL
        on_disk = os.path.join(self.home, "picture.png")
        with open(on_disk, "wb") as f:
            f.write(png)
        reading, writing = os.pipe()
        os.close(writing)
        refused = [
            ("a memory file not sealed", self.memory_file(png, 0)),
            ("a memory file that may still shrink", self.memory_file(png, fcntl.F_SEAL_WRITE | fcntl.F_SEAL_GROW)),
            ("a sealed memory file that is no PNG", self.memory_file(b"GIF89a" + png, sealed)),
            ("an empty sealed memory file", self.memory_file(b"", sealed)),
            ("a file on disk", os.open(on_disk, os.O_RDONLY)),
            ("a pipe", reading),
        ]
        for what, fd in refused:
            self.assertEqual(self.show(fd), "org.freedesktop.DBus.Error.InvalidArgs", what)
        self.assertIsNone(self.proc.poll())

        self.assertIsNone(self.show(self.memory_file(png, sealed)))
        first_pixels = picture.tobytes()[:32 * 3]

        def shown():
            out = subprocess.run(["import", "-window", str(window), "png:-"], env=self.env,
                                 stdout=subprocess.PIPE, timeout=60).stdout
            return out and first_pixels in pixels(out)[1]

        harness.wait_for(shown, timeout=60, interval=0.2, what="the viewer to show the picture")


class OneOffCaptures(CommandLine):
    def test_screen_to_png_is_the_screen_exactly(self):
        path = os.path.join(self.work, "shot.png")
        answer = self.glanzer("--screen", "--output", "shot.png")
        self.assertEqual(answer.returncode, 0, answer.stderr)
        self.assertEqual(self.files(), ["shot.png"])
        self.assertEqual(harness.run(["pngcheck", "-q", path], env=self.env, check=False).returncode, 0)
        self.assertEqual(pixels(path), self.reference())
        reference = os.path.join(self.home, "reference.png")
        harness.run(["import", "-window", "root", reference], env=self.env)
        self.assert_imagemagick_reads_it_as(path, reference)

    def test_standard_output_gets_png(self):
        answer = self.glanzer("-s", "-o", "-")
        self.assertEqual(answer.returncode, 0, answer.stderr)
        self.assertEqual(pixels(answer.stdout), self.reference())
        self.assertEqual(self.files(), [])

    def test_each_extension_gives_its_format(self):
        cases = [("a.png", "PNG", True), ("b.JPG", "JPEG", False), ("c.jpeg", "JPEG", False),
                 ("d.gif", "GIF", False), ("e.bmp", "BMP", True)]
        for name, kind, lossless in cases:
            answer = self.glanzer("--screen", "--output", name)
            self.assertEqual(answer.returncode, 0, answer.stderr)
            with Image.open(os.path.join(self.work, name)) as image:
                self.assertEqual(image.format, kind, name)
            if lossless:
                self.assertEqual(pixels(os.path.join(self.work, name)), self.reference(), name)
        self.assertEqual(self.files(), sorted(c[0] for c in cases))

    def test_window_includes_its_frame(self):
        terminal = self.start_terminal()
        x, y, width, height = harness.window_geometry(terminal, env=self.env)
        extents = harness.run(["xprop", "-id", str(terminal), "_NET_FRAME_EXTENTS"], env=self.env).stdout
        left, right, top, bottom = (int(v) for v in extents.split("=")[1].split(","))
        self.assertGreater(top, 0, "openbox draws a title bar")
        frame = (x - left, y - top, width + left + right, height + top + bottom)
        answer = self.glanzer("--window", "--output", "window.png")
        self.assertEqual(answer.returncode, 0, answer.stderr)
        self.assertEqual(pixels(os.path.join(self.work, "window.png")), self.reference(frame))

    def test_region_writes_exactly_the_dragged_pixels(self):
        self.start_terminal()
        expected = self.reference((250, 150, 300, 170))
        proc = self.spawn("--region", "--output", "region.png")
        harness.wait_for(self.keyboard_grabbed, what="the overlay to take the keyboard")
        for step in (["mousemove", "250", "150"], ["mousedown", "1"], ["mousemove", "400", "250"],
                     ["mousemove", "550", "320"], ["mouseup", "1"]):
            harness.xdotool(*step, env=self.env)
            time.sleep(0.1)
        _, err = proc.communicate(timeout=30)
        self.assertEqual(proc.returncode, 0, err)
        self.assertEqual(pixels(os.path.join(self.work, "region.png")), expected)
        self.assertFalse(self.keyboard_grabbed(), "the keyboard is given back")

    def test_region_drawn_up_and_left_after_a_click_writes_the_same_pixels(self):
        self.start_terminal()
        expected = self.reference((250, 150, 300, 170))
        proc = self.spawn("--region", "--output", "region.png")
        harness.wait_for(self.keyboard_grabbed, what="the overlay to take the keyboard")
        # A click selects nothing and ends nothing; the drag that follows is the region.
        for step in (["mousemove", "700", "500"], ["mousedown", "1"], ["mouseup", "1"],
                     ["mousemove", "550", "320"], ["mousedown", "1"], ["mousemove", "400", "250"],
                     ["mousemove", "250", "150"], ["mouseup", "1"]):
            harness.xdotool(*step, env=self.env)
            time.sleep(0.1)
        _, err = proc.communicate(timeout=30)
        self.assertEqual(proc.returncode, 0, err)
        self.assertEqual(pixels(os.path.join(self.work, "region.png")), expected)

    def test_escape_in_the_region_overlay_cancels_with_3_and_writes_nothing(self):
        proc = self.spawn("--region", "--output", "region.png")
        harness.wait_for(self.keyboard_grabbed, what="the overlay to take the keyboard")
        harness.xdotool("key", "Escape", env=self.env)
        _, err = proc.communicate(timeout=30)
        self.assertEqual(proc.returncode, 3, err)
        self.assertEqual(self.files(), [])
        self.assertFalse(self.keyboard_grabbed(), "the keyboard is given back")

    def test_delay_waits_before_the_capture(self):
        started = time.monotonic()
        answer = self.glanzer("--screen", "--delay", "700", "--output", "late.png")
        self.assertEqual(answer.returncode, 0, answer.stderr)
        self.assertGreaterEqual(time.monotonic() - started, 0.7)
        self.assertEqual(pixels(os.path.join(self.work, "late.png")), self.reference())


class ClipboardAfterExit(CommandLine):
    def test_without_a_manager_a_background_process_serves_it_until_another_takes_it(self):
        answer = self.glanzer("--screen", "--clipboard")
        self.assertEqual(answer.returncode, 0, answer.stderr)
        server = self.background_programs()
        self.assertEqual(len(server), 1, "one process stays to serve the clipboard")
        self.assertEqual(pixels(self.clipboard_png()), self.reference())
        self.take_clipboard()
        harness.wait_for(lambda: self.ended(server[0]), what="the background process to end")

    def test_the_background_process_keeps_nothing_of_its_caller(self):
        lock = os.path.join(self.home, "lock")
        # The caller holds a lock and hands a pipe to its reader as descriptor 3.
        script = '( flock 9; "$0" --screen --clipboard 3>&1 | cat ) 9>"$1"'
        caller = subprocess.Popen(["sh", "-c", script, harness.GLANZER, lock], env=self.env, cwd=self.work,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.others.append(caller)
        try:
            caller.wait(60)
        except subprocess.TimeoutExpired:
            self.fail("the caller's pipe stays open: its reader never ends")
        self.assertEqual(caller.returncode, 0, caller.stderr.read())
        server = self.background_programs()
        self.assertEqual(len(server), 1, "one process stays to serve the clipboard")
        pid = server[0]
        self.assertEqual(subprocess.run(["flock", "-n", lock, "true"]).returncode, 0, "the caller's lock is free")
        self.assertEqual(os.readlink(f"/proc/{pid}/cwd"), "/")
        with open(f"/proc/{pid}/stat") as f:
            session = int(f.read().rsplit(")", 1)[1].split()[3])
        self.assertEqual(session, pid, "a session of its own")
        self.assertEqual(pixels(self.clipboard_png()), self.reference())
        self.take_clipboard()
        harness.wait_for(lambda: self.ended(pid), what="the background process to end")

    def test_with_a_manager_the_manager_keeps_it_and_nothing_stays_behind(self):
        manager = subprocess.Popen([sys.executable, MANAGER], env=self.env, stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.others.append(manager)
        self.assertEqual(manager.stdout.readline().strip(), "ready")
        answer = self.glanzer("--screen", "--clipboard", "--output", "shot.png")
        self.assertEqual(answer.returncode, 0, answer.stderr)
        self.assertEqual(self.background_programs(), [])
        self.assertEqual(pixels(self.clipboard_png()), pixels(os.path.join(self.work, "shot.png")))
        manager.stdin.close()
        manager.wait(10)
        self.assertIn("saved image/png", manager.stderr.read())


class StandardStreams(CommandLine):
    COMMANDS = (["--screen", "-o", "-"], ["--help"], ["--version"])

    def test_a_full_disk_on_standard_output_exits_1_naming_the_reason(self):
        for args in self.COMMANDS:
            answer = self.shell('exec "$0" "$@" >/dev/full', *args)
            self.assertEqual(answer.returncode, 1, args)
            self.assertEqual(answer.stderr.decode().splitlines(),
                             [f"glanzer: cannot write the standard output: {os.strerror(28)}"], args)

    def test_a_reader_gone_before_the_write_exits_1_naming_the_reason(self):
        for args in self.COMMANDS:
            # The reading end is closed before the program starts: its first write finds no reader.
            # Python gives the child the default SIGPIPE action, as a shell does.
            reading, writing = os.pipe()
            os.close(reading)
            try:
                answer = subprocess.run([harness.GLANZER, *args], env=self.env, cwd=self.work, timeout=60,
                                        stdout=writing, stderr=subprocess.PIPE)
            finally:
                os.close(writing)
            self.assertEqual(answer.returncode, 1, args)
            self.assertEqual(answer.stderr.decode().splitlines(),
                             [f"glanzer: cannot write the standard output: {os.strerror(32)}"], args)

    def test_closed_standard_descriptors_neither_hang_nor_reach_the_display(self):
        cases = [
            # (redirections, arguments, exit code, standard error's lines, file written)
            (">&-", ["--screen", "-o", "-"], 1, [f"glanzer: cannot write the standard output: {os.strerror(9)}"],
             None),
            ("2>&-", ["--screen", "-o", "missing/x.png"], 1, [], None),
            ("<&- >&-", ["--screen", "-o", "shot.png"], 0, [], "shot.png"),
            ("<&- >&- 2>&-", ["--screen", "-o", "all.png"], 0, [], "all.png"),
            ("<&- 2>&-", ["--screen", "-o", "-"], 0, [], None),
        ]
        for redirections, args, code, lines, written in cases:
            answer = self.shell(f'exec "$0" "$@" {redirections}', *args)
            self.assertEqual(answer.returncode, code, (redirections, args, answer.stderr))
            self.assertEqual(answer.stderr.decode().splitlines(), lines, (redirections, args))
            if written:
                self.assertEqual(pixels(os.path.join(self.work, written)), self.reference(), redirections)
            elif args[-1] == "-" and code == 0:
                self.assertEqual(pixels(answer.stdout), self.reference(), redirections)
        self.assertEqual(self.files(), ["all.png", "shot.png"])


class SpecialTargets(CommandLine):
    def test_a_fifo_is_written_into_and_stays_a_fifo(self):
        path = os.path.join(self.work, "pipe.png")
        os.mkfifo(path)
        received = os.path.join(self.home, "received.png")
        with open(received, "wb") as out:
            reader = subprocess.Popen(["cat", path], stdout=out)
        self.others.append(reader)
        answer = self.glanzer("--screen", "--output", "pipe.png")
        self.assertEqual(answer.returncode, 0, answer.stderr)
        self.assertEqual(reader.wait(30), 0)
        self.assertEqual(pixels(received), self.reference())
        self.assertTrue(stat.S_ISFIFO(os.lstat(path).st_mode))
        self.assertEqual(self.files(), ["pipe.png"])

    def test_a_fifo_nobody_reads_is_refused_and_left(self):
        path = os.path.join(self.work, "pipe.png")
        os.mkfifo(path)
        answer = self.glanzer("--screen", "--output", path)
        self.assertEqual(answer.returncode, 1)
        self.assertEqual(answer.stderr.decode().splitlines(),
                         [f"glanzer: cannot write {path}: no program is reading from this FIFO"])
        self.assertTrue(stat.S_ISFIFO(os.lstat(path).st_mode))
        self.assertEqual(self.files(), ["pipe.png"])

    def devices(self):
        """A null and a full character device of the test's own: nodes made here as root, else links
        to the system's (which only root could replace)."""
        made = {}
        for name, minor in (("null.png", 3), ("full.gif", 7)):
            path = os.path.join(self.work, name)
            if os.geteuid() == 0:
                os.mknod(path, 0o666 | stat.S_IFCHR, os.makedev(1, minor))
            else:
                os.symlink("/dev/" + name.split(".")[0], path)
            made[name] = path
        return made

    def test_a_character_device_is_written_into_and_stays_a_device(self):
        devices = self.devices()
        answer = self.glanzer("--screen", "--output", devices["null.png"])
        self.assertEqual(answer.returncode, 0, answer.stderr)
        # The full device refuses every write: the picture went to it, not to a file in its place.
        answer = self.glanzer("--screen", "--output", devices["full.gif"])
        self.assertEqual(answer.returncode, 1)
        self.assertEqual(answer.stderr.decode().splitlines(),
                         [f"glanzer: cannot write {devices['full.gif']}: {os.strerror(28)}"])
        for path in devices.values():
            self.assertTrue(stat.S_ISCHR(os.stat(path).st_mode), path)
        self.assertEqual(self.files(), sorted(devices))

    def test_another_special_file_is_refused_and_left(self):
        path = os.path.join(self.work, "socket.png")
        listening = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.addCleanup(listening.close)
        listening.bind(path)
        listening.listen()
        answer = self.glanzer("--screen", "--output", path)
        self.assertEqual(answer.returncode, 1)
        self.assertEqual(answer.stderr.decode().splitlines(),
                         [f"glanzer: cannot write {path}: it is not a regular file, a FIFO or a character device"])
        self.assertTrue(stat.S_ISSOCK(os.lstat(path).st_mode))
        self.assertEqual(self.files(), ["socket.png"])


class BadInput(CommandLine):
    def test_bad_arguments_exit_2_with_the_usage_and_leave_the_instance_alone(self):
        window = self.start()
        cases = [
            ["--bogus"], ["-x"], ["--screen", "--window"], ["-s", "-r"], ["--window", "--region"],
            ["--delay"], ["--screen", "--delay"], ["--screen", "--output"],
            ["--screen", "--delay", "-5"], ["--screen", "--delay=-1"], ["--screen", "--delay", "3600001"],
            ["--screen", "--delay", "abc"], ["--screen", "--delay", "1.5"], ["--screen", "--delay", ""],
            ["--output", "x.png"], ["--clipboard"], ["--delay", "5"], ["--capture", "--screen"],
            ["--screen", "--output", "x.tiff"], ["--screen", "--output", "noextension"],
            ["--screen", "--output", ""], ["--screen", "stray"],
            ["--screen", "--output", "a.png", "--output", "b.png"],
        ]
        for args in cases:
            answer = self.glanzer(*args)
            self.assertEqual(answer.returncode, 2, args)
            err = answer.stderr.decode()
            self.assertTrue(err.startswith("glanzer: "), (args, err))
            self.assertIn("Usage: glanzer", err, args)
            self.assertEqual(answer.stdout, b"", args)
        self.assertEqual(self.files(), [])
        self.assertIsNone(self.proc.poll())
        self.assertEqual(harness.find_windows("Glanzer", env=self.env), [window])

    def test_help_and_version_exit_0(self):
        for args, text in ((["--help"], "Usage: glanzer"), (["-h"], "--region"), (["--version"], "glanzer ")):
            answer = self.glanzer(*args)
            self.assertEqual(answer.returncode, 0, args)
            self.assertIn(text, answer.stdout.decode(), args)

    def test_unwritable_outputs_exit_1_naming_the_file_and_the_reason(self):
        os.mkdir(os.path.join(self.work, "folder.png"))
        cases = [
            (os.path.join(self.work, "missing", "x.png"), os.strerror(2)),
            (os.path.join(self.work, "folder.png"), os.strerror(21)),
        ]
        for path, reason in cases:
            answer = self.glanzer("--screen", "--output", path)
            self.assertEqual(answer.returncode, 1, path)
            lines = answer.stderr.decode().splitlines()
            self.assertEqual(lines, [f"glanzer: cannot write {path}: {reason}"])
        self.assertEqual(self.files(), ["folder.png"])
        self.assertEqual(os.listdir(os.path.join(self.work, "folder.png")), [])

    def test_full_and_read_only_disks_leave_no_partial_file(self):
        disk = os.path.join(self.work, "disk")
        os.mkdir(disk)
        script = ('mount -t tmpfs -o size=16k tmpfs "$1" || exit 99; "$2" --screen --output "$1/x.bmp"; a=$?; '
                  'ls -A "$1"; mount -o remount,ro "$1"; "$2" --screen --output "$1/y.png"; b=$?; '
                  'ls -A "$1"; exit $((a * 10 + b))')
        proc = subprocess.run(["unshare", "-m", "sh", "-c", script, "sh", disk, harness.GLANZER], env=self.env,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=60)
        if proc.returncode == 99 or "unshare failed" in proc.stderr:
            self.skipTest("no private mount namespace here: " + proc.stderr)
        self.assertEqual(proc.returncode, 11, proc.stderr)
        self.assertEqual(proc.stdout, "", "no file, whole or partial, on the disk")
        self.assertEqual(proc.stderr.splitlines(), [f"glanzer: cannot write {disk}/x.bmp: {os.strerror(28)}",
                                                    f"glanzer: cannot write {disk}/y.png: {os.strerror(30)}"])


if __name__ == "__main__":
    unittest.main()
