"""The real program on the tests' headless Wayland desktop (sway with the Screenshot portal):
captures through the portal checked against grim's grab, a region dragged with a virtual pointer
read back with wl-paste, the desktop shortcut, a portal that fails or is missing, and a rectangle drawn
on a picture saved as the same drawing on the tests' X server."""
import io
import json
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import unittest

from PIL import Image, ImageChops

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
import harness  # noqa: E402

DIR = os.environ.get("GLANZER_WAYLAND_DIR", "")
WLPOINTER = os.environ.get("WLPOINTER", "")
WLTOKEN = os.environ.get("WLTOKEN", "")
FAKE_PORTAL = os.path.join(os.path.dirname(__file__), "fake_portal.py")
FIXTURE = os.path.join(os.path.dirname(__file__), "..", "wayland_fixture.sh")
PYTHON = "/usr/bin/python3"
# Where the main window's controls lie, from its top-left corner (no frame on this desktop).
CAMERA_BUTTON = (27, 37)
SAVE_BUTTON = (99, 37)
REGION_KIND = (87, 262)
VIEWER_TAB = (195, 80)
STATUS_BAR_HEIGHT = 25
# The editor's Rectangle button, from the window's top-left corner in its first size: the same on
# both desktops, which draw the window alike.
RECTANGLE_TOOL = (210, 139)
# The drag that draws it, in the picture's pixels: from its start through a point to its end.
RECTANGLE_DRAG = ((40, 30), (120, 80), (200, 120))


def session_env(folder=DIR):
    out = subprocess.run(["bash", "-c", f". '{folder}/env' && env -0"], check=True, stdout=subprocess.PIPE).stdout
    env = dict(item.split("=", 1) for item in out.decode().split("\0") if "=" in item)
    env.pop("GLANZER_BACKENDS", None)
    # The program finds the Wayland desktop by itself, from WAYLAND_DISPLAY.
    env.pop("QT_QPA_PLATFORM", None)
    return env


def picture(source):
    with Image.open(io.BytesIO(source) if isinstance(source, bytes) else source) as image:
        return image.convert("RGB")


def picture_or_none(path):
    """The picture in the file; None while it cannot be read whole."""
    try:
        return picture(path)
    except OSError:
        return None


def find_block(haystack, block, area):
    """Where `block` lies in `haystack` with its corner inside `area` (x, y, w, h); None if nowhere."""
    x0, y0, w, h = area
    first = block.crop((0, 0, block.width, 1)).tobytes()
    rows = [block.crop((0, r, block.width, r + 1)).tobytes() for r in range(block.height)]
    for y in range(y0, y0 + h - block.height + 1):
        line = haystack.crop((x0, y, x0 + w, y + 1)).tobytes()
        start = line.find(first)
        while start != -1:
            if start % 3 == 0:
                x = x0 + start // 3
                if all(haystack.crop((x, y + r, x + block.width, y + r + 1)).tobytes() == rows[r]
                       for r in range(1, block.height)):
                    return x, y
            start = line.find(first, start + 1)
    return None


class SwayDriver:
    """The program's window, the pointer and the keyboard on the tests' Wayland desktop."""
    name = "Wayland"

    def __init__(self, test):
        self.test = test
        self.env = test.env

    def window(self):
        n = self.test.node(name="Glanzer")
        return n and (n["rect"]["x"], n["rect"]["y"], n["rect"]["width"], n["rect"]["height"])

    def still(self):
        return self.test.wait_still()

    def click(self, x, y):
        self.test.click(x, y)

    def drag(self, points):
        self.test.pointer(f"move {points[0][0]} {points[0][1]}", "down",
                          *(f"move {x} {y}" for x, y in points[1:]), "up")

    def dialog(self):
        """Another window of the program has the keyboard (sway may not see its process id when it
        runs in a process namespace of its own)."""
        tree = json.loads(subprocess.run(["swaymsg", "-t", "get_tree", "-r"], env=self.env, check=True,
                                         stdout=subprocess.PIPE, timeout=10).stdout)
        stack = [tree]
        while stack:
            n = stack.pop()
            if n.get("focused") and n.get("app_id") == self.test.node(name="Glanzer")["app_id"] \
                    and n.get("name") != "Glanzer":
                return True
            stack += n.get("nodes", []) + n.get("floating_nodes", [])
        return False

    def enter(self, text):
        """Replaces the text of the field with the keyboard and presses Return; in one run of the
        virtual keyboard, whose first key a new keyboard's keymap could otherwise take."""
        subprocess.run(["wtype", "-d", "10", "-M", "ctrl", "a", "-m", "ctrl", text, "-k", "Return"], env=self.env,
                       check=True, timeout=60)


class XDriver:
    """The same on the tests' X server with its window manager."""
    name = "X11"

    def __init__(self, test):
        self.test = test
        # No session bus: the window started must not hand its picture to another one.
        self.env = harness.x_env({"HOME": test.home, "XDG_CONFIG_HOME": os.path.join(test.home, "config-x11"),
                                  "DBUS_SESSION_BUS_ADDRESS": f"unix:path={test.home}/no-bus"})
        self.env.pop("WAYLAND_DISPLAY", None)
        self.main = None

    def window(self):
        found = harness.find_windows("Glanzer", env=self.env)
        if len(found) != 1:
            return None
        self.main = found[0]
        harness.xdotool("windowactivate", "--sync", str(self.main), env=self.env)
        return harness.window_geometry(self.main, env=self.env)

    def grab(self):
        return picture(subprocess.run(["import", "-window", "root", "png:-"], env=self.env, check=True,
                                      stdout=subprocess.PIPE, timeout=60).stdout)

    def still(self):
        last = [self.grab()]

        def same():
            now = self.grab()
            equal = now.tobytes() == last[0].tobytes()
            last[0] = now
            return equal
        harness.wait_for(same, timeout=20, what="a still screen")
        return last[0]

    def click(self, x, y):
        harness.xdotool("mousemove", "--sync", str(x), str(y), "click", "1", env=self.env)

    def drag(self, points):
        harness.xdotool("mousemove", "--sync", str(points[0][0]), str(points[0][1]), "mousedown", "1",
                        env=self.env)
        for x, y in points[1:]:
            harness.xdotool("mousemove", "--sync", str(x), str(y), env=self.env)
        harness.xdotool("mouseup", "1", env=self.env)

    def dialog(self):
        active = harness.xdotool("getactivewindow", env=self.env, check=False)
        return active.isdigit() and int(active) != self.main

    def enter(self, text):
        harness.xdotool("key", "--clearmodifiers", "ctrl+a", env=self.env)
        harness.xdotool("type", "--delay", "10", text, env=self.env)
        harness.xdotool("key", "Return", env=self.env)


class WaylandDesktop(unittest.TestCase):
    def setUp(self):
        if not DIR or not os.path.exists(os.path.join(DIR, "env")):
            self.fail("no Wayland desktop: the wayland fixture did not start")
        self.home = tempfile.mkdtemp(prefix="glanzer-wayland-")
        self.env = session_env()
        self.env.update({"HOME": self.home, "XDG_CONFIG_HOME": os.path.join(self.home, "config")})
        self.procs = []
        self.buses = []
        # A native Wayland window at the screen's corner, so the corner of every capture is known.
        self.spawn(["foot", "-o", "font=monospace:size=20", "-o", "colors.background=102030",
                    "-o", "colors.foreground=f0e0d0", "sh", "-c",
                    "printf 'GLANZER ON WAYLAND 0123456789'; exec sleep 600"])
        harness.wait_for(lambda: self.node(app_id="foot"), what="the foot window")
        self.sway("[app_id=foot] move position 0 0")
        harness.wait_for(lambda: self.node(app_id="foot")["rect"]["x"] == 0, what="foot at the corner")
        self.wait_still()

    def tearDown(self):
        for proc in reversed(self.procs):
            if proc.poll() is None:
                proc.kill()
            proc.wait(10)
        for pid in self.buses:
            subprocess.run(["kill", str(pid)], check=False)
        shutil.rmtree(self.home, ignore_errors=True)

    # The desktop.

    def spawn(self, args, env=None, cwd=None):
        proc = subprocess.Popen(args, env=env or self.env, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.procs.append(proc)
        return proc

    def sway(self, command):
        subprocess.run(["swaymsg", command], env=self.env, check=True, stdout=subprocess.DEVNULL, timeout=10)

    def node(self, name=None, app_id=None, fullscreen=False):
        """The first window in sway's tree with this title, app id or a full-screen state; None if none."""
        tree = json.loads(subprocess.run(["swaymsg", "-t", "get_tree", "-r"], env=self.env, check=True,
                                         stdout=subprocess.PIPE, timeout=10).stdout)
        stack = [tree]
        while stack:
            n = stack.pop()
            if n.get("type") in ("con", "floating_con") and n.get("pid") is not None \
                    and (name is None or n.get("name") == name) \
                    and (app_id is None or n.get("app_id") == app_id) \
                    and (not fullscreen or n.get("fullscreen_mode") == 1):
                return n
            stack += n.get("nodes", []) + n.get("floating_nodes", [])
        return None

    def grim(self):
        return picture(subprocess.run(["grim", "-"], env=self.env, check=True, stdout=subprocess.PIPE,
                                      timeout=10).stdout)

    def wait_still(self):
        """Until two grabs in a row are the same: every window has painted, the pointer is hidden."""
        last = [self.grim()]

        def same():
            now = self.grim()
            equal = now.tobytes() == last[0].tobytes()
            last[0] = now
            return equal
        harness.wait_for(same, timeout=10, what="a still screen")
        return last[0]

    def pointer(self, *commands):
        """Moves and presses with the virtual pointer, in the coordinates of the whole desktop."""
        rects = [o["rect"] for o in self.outputs()]
        extent = (max(r["x"] + r["width"] for r in rects), max(r["y"] + r["height"] for r in rects))
        subprocess.run([WLPOINTER, *commands], env=dict(self.env, WLPOINTER_EXTENT="%dx%d" % extent), check=True,
                       timeout=30)

    def click(self, x, y):
        self.pointer(f"move {x} {y}", "down", "up")

    def private_bus(self, *answers, shortcuts=False):
        """A session bus of its own, with the fake portal answering `answers` when given (and
        offering global shortcuts when asked)."""
        folder = tempfile.mkdtemp(prefix="bus-", dir=self.home)
        os.makedirs(os.path.join(folder, "services"))
        with open(os.path.join(folder, "bus.conf"), "w") as f:
            f.write(f"""<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:path={folder}/bus</listen>
<servicedir>{folder}/services</servicedir>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/>
<allow own="*"/></policy></busconfig>""")
        out = subprocess.run(["dbus-daemon", f"--config-file={folder}/bus.conf", "--fork", "--print-pid=1"],
                             check=True, stdout=subprocess.PIPE, text=True, timeout=10).stdout
        self.buses.append(int(out.split()[0]))
        env = dict(self.env, DBUS_SESSION_BUS_ADDRESS=f"unix:path={folder}/bus")
        log = os.path.join(folder, "portal.log")
        if answers:
            self.spawn([PYTHON, FAKE_PORTAL, *(["--shortcuts"] if shortcuts else []), log, *answers], env=env)
            harness.wait_for(lambda: os.path.exists(log) and "ready" in open(log).read(), what="the fake portal")
        return env, log

    # The program.

    def start_window(self, env=None):
        # The desktop as it shows whenever the window is away.
        self.desktop = self.wait_still()
        self.glanzer = self.spawn([harness.GLANZER], env=env)
        window = harness.wait_for(lambda: self.shown_window(), timeout=20, what="the main window")
        # Mapped is not yet drawn: a slow (sanitised) build can miss a click sent before it has painted.
        self.wait_still()
        return window

    def shown_window(self):
        if self.glanzer.poll() is not None:
            raise AssertionError(f"glanzer ended: {self.glanzer.returncode} {self.glanzer.stderr.read()}")
        n = self.node(name="Glanzer")
        return n["rect"] if n else None

    def capture_from_toolbar(self, window):
        """Clicks the camera button and waits until the window has gone, however briefly; returns
        the desktop without the window, as grim took it before the window opened (a grab after
        the window went may already show what the capture shows next)."""
        with socket.socket(socket.AF_UNIX) as ipc:
            ipc.settimeout(30)
            ipc.connect(self.env["SWAYSOCK"])

            def message():
                head = ipc.recv(14, socket.MSG_WAITALL)
                length, kind = struct.unpack("=II", head[6:])
                return kind, json.loads(ipc.recv(length, socket.MSG_WAITALL))
            # sway's IPC: a subscription to window events, answered before the click.
            payload = b'["window"]'
            ipc.sendall(b"i3-ipc" + struct.pack("=II", len(payload), 2) + payload)
            self.assertTrue(message()[1]["success"])
            self.click(window["x"] + CAMERA_BUTTON[0], window["y"] + CAMERA_BUTTON[1])
            while True:
                _, event = message()
                if event.get("change") == "close" and event["container"].get("name") == "Glanzer":
                    break
        return self.desktop

    def run_once(self, *args, env=None, timeout=60):
        return subprocess.run([harness.GLANZER, *args], env=env or self.env, cwd=self.home, timeout=timeout,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def viewer_shows(self, window, block):
        """Where the viewer tab shows `block`; None when it does not."""
        self.click(window["x"] + VIEWER_TAB[0], window["y"] + VIEWER_TAB[1])
        grab = self.wait_still()
        return find_block(grab, block, (window["x"], window["y"], window["width"], window["height"]))

    # The cases.

    def test_active_window_on_sway_is_the_whole_screen_and_says_so(self):
        before = self.grim()
        result = self.run_once("--window", "--output", "window.png")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("the whole screen was taken", result.stderr)
        self.assertEqual(picture(os.path.join(self.home, "window.png")).tobytes(), before.tobytes())

    def draw_and_save(self, desktop, source, target):
        """Opens `source` with `glanzer FILE` on `desktop` (Wayland or X11), draws a rectangle on it
        by a drag of the pointer, saves it to `target` through the save dialog; the file's picture."""
        # Started in the target's empty folder, where the save dialog opens: the name typed alone
        # has nothing to complete, and no list pops up to take the keys.
        self.spawn([harness.GLANZER, source], env=desktop.env, cwd=os.path.dirname(target))
        window = harness.wait_for(desktop.window, timeout=20, what=f"the window on {desktop.name}")
        shown = picture(source)
        # Where the picture lies, from its top rows: the viewer shows it at its own size.
        corner = harness.wait_for(lambda: find_block(desktop.still(), shown.crop((0, 0, 64, 4)), window),
                                  timeout=20, what=f"the picture in the viewer on {desktop.name}")
        desktop.click(window[0] + RECTANGLE_TOOL[0], window[1] + RECTANGLE_TOOL[1])
        desktop.drag([(corner[0] + x, corner[1] + y) for x, y in RECTANGLE_DRAG])
        desktop.click(window[0] + SAVE_BUTTON[0], window[1] + SAVE_BUTTON[1])
        harness.wait_for(desktop.dialog, timeout=20, what=f"the save dialog on {desktop.name}")
        desktop.still()
        desktop.enter(os.path.basename(target))
        return harness.wait_for(lambda: os.path.exists(target) and picture_or_none(target), timeout=20,
                                what=f"the picture saved on {desktop.name}")

    def test_rectangle_drawn_on_a_picture_is_saved_as_the_same_drawing_on_x11(self):
        source = os.path.join(self.home, "bruit.png")
        original = Image.frombytes("RGB", (400, 300), os.urandom(400 * 300 * 3))
        original.save(source)
        os.makedirs(os.path.join(self.home, "sur-wayland"))
        os.makedirs(os.path.join(self.home, "sur-x11"))
        on_wayland = self.draw_and_save(SwayDriver(self), source,
                                        os.path.join(self.home, "sur-wayland", "dessin.bmp"))
        on_x11 = self.draw_and_save(XDriver(self), source, os.path.join(self.home, "sur-x11", "dessin.bmp"))
        self.assertEqual(on_wayland.size, original.size)
        self.assertEqual(on_wayland.tobytes(), on_x11.tobytes(), "the two desktops saved other pixels")
        # The rectangle where the drag went, in its colour, and nothing else touched.
        (left, top), _, (right, bottom) = RECTANGLE_DRAG
        red = (220, 0, 0)
        for spot in ((left, (top + bottom) // 2), ((left + right) // 2, top), (right, (top + bottom) // 2),
                     ((left + right) // 2, bottom)):
            self.assertEqual(on_wayland.getpixel(spot), red, f"no side of the rectangle at {spot}")
        # Away from the sides: outside the box widened by the pen, and inside it narrowed by it.
        outside = Image.new("L", original.size, 255)
        outside.paste(0, (left - 3, top - 3, right + 4, bottom + 4))
        outside.paste(255, (left + 3, top + 3, right - 2, bottom - 2))
        changed = ImageChops.difference(on_wayland, original).point(lambda v: 255 if v else 0).convert("L")
        self.assertIsNone(ImageChops.multiply(changed, outside).getbbox(),
                          "pixels changed away from the rectangle's sides")

    def test_screen_through_portal_equals_grim(self):
        before = self.grim()
        result = self.run_once("--screen", "--output", "screen.png")
        self.assertEqual(result.returncode, 0, result.stderr)
        taken = picture(os.path.join(self.home, "screen.png"))
        self.assertEqual(taken.size, before.size)
        self.assertEqual(taken.tobytes(), before.tobytes(), "the portal's picture differs from grim's")
        # The portal's file is gone from the temporary folder.
        self.assertFalse(os.path.exists("/tmp/out.png"))

    def test_toolbar_capture_shows_the_screen_in_the_viewer(self):
        window = self.start_window()
        reference = self.capture_from_toolbar(window)
        window = harness.wait_for(self.shown_window, what="the window back")
        self.assertIsNotNone(self.viewer_shows(window, reference.crop((0, 0, 200, 60))),
                             "the viewer does not show the screen's corner")

    def test_region_drag_goes_to_clipboard_and_viewer(self):
        window = self.start_window()
        self.click(window["x"] + REGION_KIND[0], window["y"] + REGION_KIND[1])
        reference = self.capture_from_toolbar(window)
        overlay = harness.wait_for(lambda: self.node(fullscreen=True), what="the region overlay")
        self.assertEqual((overlay["rect"]["x"], overlay["rect"]["y"], overlay["rect"]["width"],
                          overlay["rect"]["height"]), (0, 0) + reference.size)
        self.pointer("move 30 20", "down", "move 120 80", "move 250 140", "move 330 170", "up")
        expected = reference.crop((30, 20, 330, 170))
        window = harness.wait_for(self.shown_window, what="the window back")
        clip = self.clipboard_picture()
        self.assertEqual(clip.size, (300, 150))
        self.assertEqual(clip.tobytes(), expected.tobytes(), "the clipboard holds other pixels")
        self.assertIsNotNone(self.viewer_shows(window, expected.crop((0, 0, 150, 60))),
                             "the viewer does not show the region")

    def test_region_drawn_any_way_after_a_click_gives_the_same_pixels_on_a_dimmed_screen(self):
        window = self.start_window()
        self.click(window["x"] + REGION_KIND[0], window["y"] + REGION_KIND[1])
        reference = self.capture_from_toolbar(window)
        harness.wait_for(lambda: self.node(fullscreen=True), what="the region overlay")
        # A click selects nothing: the overlay stays for the drag that follows.
        self.pointer("move 500 400", "down", "up")
        self.pointer("move 330 170", "down", "move 250 140", "move 120 80", "move 30 20")

        def dragged():
            shot = self.grim()
            # The light line of the outline just outside the selection's corner.
            return shot if shot.getpixel((29, 19)) == (255, 208, 0) else None
        shot = harness.wait_for(dragged, what="the selection outlined")
        self.assertEqual(shot.crop((30, 20, 330, 170)).tobytes(), reference.crop((30, 20, 330, 170)).tobytes(),
                         "the selection is not shown at full brightness")
        for spot in ((400, 300), (20, 600), (1000, 100)):
            dimmed = tuple(c // 2 for c in reference.getpixel(spot))
            self.assertTrue(all(abs(a - b) <= 1 for a, b in zip(shot.getpixel(spot), dimmed)),
                            f"{spot}: {shot.getpixel(spot)} is not {dimmed}")
        self.pointer("up")
        window = harness.wait_for(self.shown_window, what="the window back")
        self.assertEqual(self.clipboard_picture().tobytes(), reference.crop((30, 20, 330, 170)).tobytes())

    def test_the_frozen_screen_after_a_click_holds_nothing_of_the_window(self):
        window = self.start_window()
        self.click(window["x"] + REGION_KIND[0], window["y"] + REGION_KIND[1])
        shown = self.wait_still()
        reference = self.capture_from_toolbar(window)
        width, height = reference.size
        place = (max(window["x"], 0), max(window["y"], 0), min(window["x"] + window["width"], width - 1),
                 min(window["y"] + window["height"], height - 1))
        self.assertNotEqual(shown.crop(place).tobytes(), reference.crop(place).tobytes(),
                            "the window cannot be told from the desktop behind it")
        harness.wait_for(lambda: self.node(fullscreen=True), what="the region overlay")
        # Over the whole place the window had: not one of its pixels may be in the picture.
        self.pointer(f"move {place[0]} {place[1]}", "down", f"move {place[2]} {place[3]}", "up")
        harness.wait_for(self.shown_window, what="the window back")
        clip = self.clipboard_picture()
        self.assertEqual(clip.size, (place[2] - place[0], place[3] - place[1]))
        differs = ImageChops.difference(clip, reference.crop(place)).getbbox()
        self.assertIsNone(differs, f"the picture is not the desktop without the window (differs over {differs})")

    def test_escape_closes_the_region_overlay(self):
        window = self.start_window()
        self.click(window["x"] + REGION_KIND[0], window["y"] + REGION_KIND[1])
        self.capture_from_toolbar(window)
        harness.wait_for(lambda: self.node(fullscreen=True), what="the region overlay")
        subprocess.run(["wtype", "-s", "100", "-k", "Escape"], env=self.env, check=True, timeout=30)
        harness.wait_for(lambda: self.node(fullscreen=True) is None, what="the overlay closed by Escape")
        harness.wait_for(self.shown_window, what="the window back")

    def two_output_desktop(self, *commands):
        """A desktop of its own (this sway cannot take an output away again) with a second output,
        laid out by the sway `commands` ("{second}" names the second output); the second output's
        name."""
        desktop = tempfile.mkdtemp(prefix="wayland-outputs-", dir=harness.BIN_DIR)
        os.chmod(desktop, 0o755)
        subprocess.run([FIXTURE, "start", desktop, harness.GLANZER], check=True, stdout=subprocess.DEVNULL,
                       timeout=60)
        self.addCleanup(shutil.rmtree, desktop, True)
        self.addCleanup(subprocess.run, [FIXTURE, "stop", desktop], check=True, stdout=subprocess.DEVNULL,
                        timeout=60)
        self.env = dict(self.env, **session_env(desktop))
        self.env.update({"HOME": self.home, "XDG_CONFIG_HOME": os.path.join(self.home, "config")})
        self.sway("create_output")
        second = harness.wait_for(lambda: [o["name"] for o in self.outputs() if o["name"] != "HEADLESS-1"],
                                  what="a second output")[0]
        for command in commands:
            self.sway(command.format(second=second))
        return second

    def own_desktop(self, *commands):
        """The desktop of `two_output_desktop` with a terminal over each output; the second output's
        name and the desktop's picture once the layout holds."""
        second = self.two_output_desktop(*commands)
        self.terminals = []
        # A terminal full of numbers over each output: every drag holds pixels of its own.
        for count, (output, colour) in enumerate((("HEADLESS-1", "102030"), (second, "203010")), 1):
            self.sway(f"focus output {output}")
            self.spawn(["foot", "-o", "font=monospace:size=14", "-o", f"colors.background={colour}", "sh", "-c",
                        "seq -s ' ' 1 9000; exec sleep 600"])
            windows = harness.wait_for(lambda: (lambda w: w if len(w) == count else None)(self.windows("foot")),
                                       what=f"a terminal on {output}")
            rect = next(o["rect"] for o in self.outputs() if o["name"] == output)
            new = next(w["id"] for w in windows if w["id"] not in self.terminals)
            self.terminals.append(new)
            self.sway(f"[con_id={new}] resize set {rect['width']} {rect['height']}")
            self.sway(f"[con_id={new}] move absolute position {rect['x']} {rect['y']}")
        self.sway("focus output HEADLESS-1")
        return second, self.wait_still()

    def windows(self, app_id):
        tree = json.loads(subprocess.run(["swaymsg", "-t", "get_tree", "-r"], env=self.env, check=True,
                                         stdout=subprocess.PIPE, timeout=10).stdout)
        stack, found = [tree], []
        while stack:
            n = stack.pop()
            if n.get("app_id") == app_id:
                found.append(n)
            stack += n.get("nodes", []) + n.get("floating_nodes", [])
        return found

    def overlays(self):
        """The full-screen windows and the output each lies on, by the output's name."""
        tree = json.loads(subprocess.run(["swaymsg", "-t", "get_tree", "-r"], env=self.env, check=True,
                                         stdout=subprocess.PIPE, timeout=10).stdout)
        found = {}
        for output in tree["nodes"]:
            stack = list(output.get("nodes", []))
            while stack:
                n = stack.pop()
                if n.get("fullscreen_mode") == 1 and n.get("type") in ("con", "floating_con"):
                    found[output["name"]] = n["rect"]
                stack += n.get("nodes", []) + n.get("floating_nodes", [])
        return found

    def region_from_the_command_line(self, drag, outputs=2, env=None):
        """`glanzer --region -o region.png` with `drag` (virtual pointer commands) once its
        overlays cover `outputs` outputs; the process's outcome, the overlays and the crop."""
        proc = subprocess.Popen([harness.GLANZER, "--region", "-o", "region.png"], env=env or self.env,
                                cwd=self.home, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.procs.append(proc)
        shown = harness.wait_for(lambda: (lambda o: o if len(o) == outputs else None)(self.overlays()),
                                 timeout=30, what=f"region overlays on {outputs} outputs")
        self.pointer(*drag)
        _, err = proc.communicate(timeout=30)
        path = os.path.join(self.home, "region.png")
        return proc.returncode, err, shown, picture(path) if os.path.exists(path) else None

    def check_outputs(self, reference, layout, drags):
        """`--screen` equals grim; each drag (logical corners on the desktop) gives grim's pixels
        under it, at the scale grim composes the desktop at; Escape closes the overlays with
        the main window on either output."""
        result = self.run_once("--screen", "--output", "screen.png")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(picture(os.path.join(self.home, "screen.png")).tobytes(), reference.tobytes(),
                         "--screen differs from grim")
        scale = reference.width / max(r["x"] + r["width"] for r in layout.values())
        for (x0, y0), (x1, y1) in drags:
            with self.subTest(drag=((x0, y0), (x1, y1))):
                code, err, shown, crop = self.region_from_the_command_line(
                    [f"move {x0} {y0}", "down", f"move {(x0 + x1) // 2} {(y0 + y1) // 2}", f"move {x1} {y1}",
                     "up"], outputs=len(layout))
                self.assertEqual(code, 0, err)
                self.assertEqual({name: (r["x"], r["y"], r["width"], r["height"]) for name, r in shown.items()},
                                 {name: (r["x"], r["y"], r["width"], r["height"]) for name, r in layout.items()})
                box = tuple(round(v * scale) for v in (x0, y0, x1, y1))
                self.assertEqual(crop.size, (box[2] - box[0], box[3] - box[1]))
                self.assertGreater(len(set(crop.getdata())), 2, "a drag over nothing proves nothing")
                self.assertEqual(crop.tobytes(), reference.crop(box).tobytes(), "not grim's pixels under the drag")
        for output in layout:
            with self.subTest(window_on=output):
                self.sway(f"focus output {output}")
                window = self.start_window()
                try:
                    # A window listed but not yet drawn takes no clicks: wait until it is on the screen.
                    self.wait_still()
                    self.click(window["x"] + REGION_KIND[0], window["y"] + REGION_KIND[1])
                    self.capture_from_toolbar(window)
                    harness.wait_for(lambda: len(self.overlays()) == len(layout), what="the overlays")
                    subprocess.run(["wtype", "-s", "100", "-k", "Escape"], env=self.env, check=True, timeout=30)
                    harness.wait_for(lambda: not self.overlays(), what="the overlays closed by Escape")
                    harness.wait_for(self.shown_window, what="the window back")
                finally:
                    self.glanzer.kill()
                    self.glanzer.wait(10)
                    harness.wait_for(lambda: self.node(name="Glanzer") is None, what="the window gone")

    def test_region_on_each_of_two_outputs(self):
        second, reference = self.own_desktop("output {second} resolution 1920x1080 position 1920 0 scale 1")
        self.assertEqual(reference.size, (3840, 1080))
        layout = {o["name"]: o["rect"] for o in self.outputs()}
        # One drag on each output, and one that leaves the first: it ends at that output's edge.
        self.check_outputs(reference, layout, [((30, 20), (330, 170)), ((1950, 40), (2400, 300))])
        code, err, _, crop = self.region_from_the_command_line(
            ["move 1800 100", "down", "move 1900 150", "move 2300 200", "up"])
        self.assertEqual(code, 0, err)
        self.assertEqual(crop.tobytes(), reference.crop((1800, 100, 1920, 200)).tobytes())

    def test_region_on_outputs_scaled_1_5_and_2(self):
        second, reference = self.own_desktop("output HEADLESS-1 scale 1.5",
                                              "output {second} resolution 1920x1080 position 1280 0 scale 2")
        layout = {o["name"]: o["rect"] for o in self.outputs()}
        self.assertEqual(layout["HEADLESS-1"]["width"], 1280)
        # grim composes the desktop at the highest scale.
        self.assertEqual(reference.size, (4480, 1440))
        self.check_outputs(reference, layout, [((30, 20), (331, 171)), ((1300, 30), (1701, 333)),
                                               ((1000, 600), (1279, 719))])

    def test_region_on_one_output_scaled_1_5(self):
        self.sway("output HEADLESS-1 scale 1.5")
        self.addCleanup(self.sway, "output HEADLESS-1 scale 1")
        harness.wait_for(lambda: self.outputs()[0]["rect"]["width"] == 1280, what="the output at scale 1.5")
        reference = self.wait_still()
        # The native picture, not one at the next whole scale.
        self.assertEqual(reference.size, (1920, 1080))
        self.check_outputs(reference, {"HEADLESS-1": self.outputs()[0]["rect"]},
                           [((3, 3), (301, 41)), ((7, 5), (200, 30))])
        # The overlay shows the frozen screen sharp: each of its pixels on one screen pixel,
        # dimmed, never a picture drawn at scale 2 and shrunk by the desktop.
        still = self.wait_still()
        proc = subprocess.Popen([harness.GLANZER, "--region", "-o", "region.png"], env=self.env, cwd=self.home,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.procs.append(proc)
        harness.wait_for(self.overlays, timeout=30, what="the region overlay")
        dimmed = still.point(lambda c: c // 2)
        worst = [None]

        def sharp():
            worst[0] = max(high for _, high in ImageChops.difference(self.grim(), dimmed).getextrema())
            return worst[0] <= 1
        try:
            harness.wait_for(sharp, what="the overlay showing the dimmed screen")
        except AssertionError:
            self.fail(f"a channel of the overlay differs by {worst[0]} from the dimmed screen")
        subprocess.run(["wtype", "-s", "100", "-k", "Escape"], env=self.env, check=True, timeout=30)
        self.assertEqual(proc.wait(30), 3, "Escape does not end the region")

    def test_outputs_that_change_close_the_overlay_and_nothing_is_taken(self):
        second, _ = self.own_desktop("output {second} resolution 1280x720 position 1920 0")
        proc = subprocess.Popen([harness.GLANZER, "--region", "-o", "region.png"], env=self.env, cwd=self.home,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.procs.append(proc)
        harness.wait_for(lambda: len(self.overlays()) == 2, timeout=30, what="the overlays")
        self.sway("create_output")
        _, err = proc.communicate(timeout=30)
        self.assertEqual(proc.returncode, 1, err)
        self.assertIn("the screens changed during the selection", err)
        self.assertFalse(os.path.exists(os.path.join(self.home, "region.png")))
        harness.wait_for(lambda: not self.overlays(), what="the overlays closed")

    def test_portal_picture_of_no_layout_shows_whole_on_the_primary_output(self):
        env, _ = self.private_bus("small")
        # The 64x48 red picture fills the output's height: 1080 / 48 logical pixels to each of its pixels.
        code, err, shown, crop = self.region_from_the_command_line(
            ["move 45 45", "down", "move 300 300", "move 450 450", "up"], outputs=1, env=env)
        self.assertEqual(code, 0, err)
        self.assertIn("matches no layout of the screens", err)
        self.assertEqual(list(shown), ["HEADLESS-1"])
        self.assertEqual(crop.size, (18, 18))
        self.assertEqual(set(crop.getdata()), {(255, 0, 0)})

    def test_second_start_brings_the_window_forward_with_its_token(self):
        # A desktop that gives the focus to a window activated with a valid token.
        self.sway("focus_on_window_activation focus")
        self.addCleanup(self.sway, "focus_on_window_activation urgent")
        self.start_window()
        for with_token in (True, False):
            with self.subTest(with_token=with_token):
                self.sway("[app_id=foot] focus")
                harness.wait_for(lambda: self.node(app_id="foot")["focused"], what="the terminal focused")
                env = dict(self.env)
                env.pop("XDG_ACTIVATION_TOKEN", None)
                if with_token:
                    env["XDG_ACTIVATION_TOKEN"] = subprocess.run(
                        [WLTOKEN], env=self.env, check=True, stdout=subprocess.PIPE, text=True, timeout=10).stdout.strip()
                result = self.run_once(env=env)
                self.assertEqual(result.returncode, 0, result.stderr)
                if with_token:
                    self.assertEqual(result.stderr, "")
                    harness.wait_for(lambda: self.node(name="Glanzer")["focused"], what="the window focused")
                else:
                    self.assertIn("no activation token", result.stderr)
                    self.assertTrue(self.node(app_id="foot")["focused"], "the window came forward without a token")

    def test_screen_of_the_monitor_in_use_follows_the_window_or_is_the_first_output(self):
        second = self.two_output_desktop("output {second} resolution 800x600 position 0 0",
                                         "output HEADLESS-1 position 800 0")
        harness.wait_for(lambda: self.grim().size == (2720, 1080), what="the desktop over both outputs")
        before = self.wait_still()
        # No window open: nothing tells the output in use; the first one is taken, and said so.
        result = self.run_once("--screen", "--monitor", "--output", "monitor.png")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("the first output (HEADLESS-1) was taken", result.stderr)
        taken = picture(os.path.join(self.home, "monitor.png"))
        self.assertEqual(taken.size, (1920, 1080))
        self.assertEqual(taken.tobytes(), before.crop((800, 0, 2720, 1080)).tobytes())
        # With the window open on an output, that output is the one in use.
        for output, box in ((second, (0, 0, 800, 600)), ("HEADLESS-1", (800, 0, 2720, 1080))):
            with self.subTest(window_on=output):
                self.sway(f"focus output {output}")
                window = self.start_window()
                try:
                    self.assertTrue(box[0] <= window["x"] < box[2], f"the window is not on {output}: {window}")
                    before = self.wait_still()
                    result = self.run_once("--screen", "--monitor", "--output", "window-monitor.png")
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertEqual(result.stderr, "")
                    taken = picture(os.path.join(self.home, "window-monitor.png"))
                    self.assertEqual(taken.tobytes(), before.crop(box).tobytes())
                finally:
                    self.glanzer.kill()
                    self.glanzer.wait(10)
                    harness.wait_for(lambda: self.node(name="Glanzer") is None, what="the window gone")

    def copy_text(self, text):
        # The server wl-copy leaves behind must not hold the test's output open.
        subprocess.run(["wl-copy", text], env=self.env, check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=10)

    def picture_servers(self):
        """The wl-copy processes serving a picture on this desktop."""
        found = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open(f"/proc/{pid}/cmdline", "rb") as f:
                    args = f.read().split(b"\0")
                with open(f"/proc/{pid}/environ", "rb") as f:
                    environ = f.read().split(b"\0")
            except OSError:
                continue
            if os.path.basename(args[0]) == b"wl-copy" and args[1:3] == [b"--type", b"image/png"] and \
                    f"WAYLAND_DISPLAY={self.env['WAYLAND_DISPLAY']}".encode() in environ:
                found.append(pid)
        return found

    def test_screen_and_window_stay_on_the_clipboard_after_the_command(self):
        before = self.grim()
        for kind in ("--screen", "--window"):
            with self.subTest(kind=kind):
                self.copy_text("text before")
                result = self.run_once(kind, "--clipboard")
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(self.clipboard_picture().tobytes(), before.tobytes())
        self.assertEqual(len(self.picture_servers()), 1)
        # Another program taking the clipboard ends the server that kept the picture.
        self.copy_text("text after")
        harness.wait_for(lambda: not self.picture_servers(), what="the picture's server ended")

    def test_clipboard_that_cannot_be_set_fails_and_says_why(self):
        tools = os.path.join(self.home, "tools")
        os.makedirs(tools)
        with open(os.path.join(tools, "wl-copy"), "w") as f:
            f.write("#!/bin/sh\ncat >/dev/null\necho 'wl-copy: no seat here' >&2\nexit 1\n")
        os.chmod(os.path.join(tools, "wl-copy"), 0o755)
        cases = [(os.path.join(self.home, "nothing"), "wl-copy (package wl-clipboard) is not installed"),
                 (tools, "wl-copy failed: wl-copy: no seat here")]
        for path, reason in cases:
            with self.subTest(reason=reason):
                self.copy_text("text kept")
                result = self.run_once("--screen", "--clipboard", env=dict(self.env, PATH=path))
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stderr.strip().splitlines(),
                                 [f"glanzer: cannot put the picture on the clipboard: {reason}"])
                pasted = subprocess.run(["wl-paste", "-n"], env=self.env, stdout=subprocess.PIPE, timeout=10)
                self.assertEqual(pasted.stdout, b"text kept")

    def clipboard_picture(self):
        """The picture on the clipboard, once the desktop offers one: the offer reaches it through
        the compositor, after the window is back."""
        def offered():
            pasted = subprocess.run(["wl-paste", "-t", "image/png"], env=self.env, stdout=subprocess.PIPE,
                                    stderr=subprocess.DEVNULL, timeout=10)
            return pasted.stdout if pasted.returncode == 0 and pasted.stdout.startswith(b"\x89PNG") else None
        return picture(harness.wait_for(offered, timeout=30, what="a picture on the clipboard"))

    def outputs(self):
        return [o for o in json.loads(subprocess.run(["swaymsg", "-t", "get_outputs", "-r"], env=self.env,
                                                     check=True, stdout=subprocess.PIPE, timeout=10).stdout)
                if o.get("active")]

    def test_desktop_shortcut_makes_the_running_instance_capture(self):
        window = self.start_window()
        subprocess.run(["wtype", "-s", "100", "-M", "ctrl", "-M", "shift", "r", "-m", "shift", "-m", "ctrl"],
                       env=self.env, check=True, timeout=30)
        harness.wait_for(lambda: self.node(name="Glanzer") is None, what="the window hidden by the shortcut")
        reference = self.grim()
        window = harness.wait_for(self.shown_window, what="the window back")
        self.assertIsNotNone(self.viewer_shows(window, reference.crop((0, 0, 200, 60))),
                             "the shortcut's capture is not in the viewer")

    def test_desktop_global_shortcut_is_bound_and_starts_a_capture(self):
        env, log = self.private_bus("picture", shortcuts=True)
        window = self.start_window(env)
        harness.wait_for(lambda: "bind capture CTRL+SHIFT+r" in open(log).read(), what="the combination bound")
        subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.portal.Desktop", "--object-path",
                        "/org/freedesktop/portal/desktop", "--method", "org.glanzer.Test.Press"],
                       env=env, check=True, stdout=subprocess.DEVNULL, timeout=10)
        harness.wait_for(lambda: self.node(name="Glanzer") is None, what="the window hidden by the shortcut")
        reference = self.grim()
        window = harness.wait_for(self.shown_window, what="the window back")
        self.assertIn("call interactive=False picture", open(log).read())
        self.assertIsNotNone(self.viewer_shows(window, reference.crop((0, 0, 200, 60))))

    def test_cancelled_portal_keeps_the_previous_capture(self):
        env, log = self.private_bus("picture", "cancelled")
        window = self.start_window(env)
        reference = self.capture_from_toolbar(window)
        window = harness.wait_for(self.shown_window, what="the window back")
        corner = reference.crop((0, 0, 200, 60))
        self.assertIsNotNone(self.viewer_shows(window, corner))
        before = self.wait_still()
        self.capture_from_toolbar(window)
        window = harness.wait_for(self.shown_window, what="the window back after the cancel")
        after = self.wait_still()
        self.assertIn("cancelled", open(log).read())
        self.assertIsNotNone(find_block(after, corner, (window["x"], window["y"], window["width"], window["height"])),
                             "the previous capture is gone")
        status = (window["x"], window["y"] + window["height"] - STATUS_BAR_HEIGHT,
                  window["x"] + window["width"], window["y"] + window["height"])
        self.assertNotEqual(before.crop(status).tobytes(), after.crop(status).tobytes(),
                            "no message in the status bar")

    def test_late_answer_leaves_no_file_behind(self):
        env, log = self.private_bus("late")
        window = self.start_window(env)
        self.capture_from_toolbar(window)
        files = harness.wait_for(lambda: [line.split()[3] for line in open(log) if line.startswith("call")],
                                 what="the portal asked")
        self.assertTrue(os.path.exists(files[0]))
        harness.wait_for(self.shown_window, timeout=30, what="the window back after the wait")
        harness.wait_for(lambda: "answered late" in open(log).read(), timeout=10, what="the late answer")
        harness.wait_for(lambda: not os.path.exists(files[0]), timeout=10,
                         what="the late answer's file cleared away")

    def test_faulty_portal_answers_fail_cleanly(self):
        cases = [("cancelled", "cancelled"), ("other", "refused"), ("http", "not a local file"),
                 ("text", "not a picture"), ("small", "not the size of the screen"),
                 ("silent", "did not answer in time")]
        for answer, reason in cases:
            with self.subTest(answer=answer):
                env, log = self.private_bus(answer)
                result = self.run_once("--screen", "--output", f"{answer}.png", env=env)
                self.assertEqual(result.returncode, 1)
                self.assertIn(reason, result.stderr)
                self.assertFalse(os.path.exists(os.path.join(self.home, f"{answer}.png")))
                files = [line.split()[3] for line in open(log) if line.startswith("call") and len(line.split()) > 3]
                for file in files:
                    # A file that holds no picture is not the program's to remove.
                    if answer == "text":
                        self.assertTrue(os.path.exists(file), f"{file}, no picture, removed")
                        os.remove(file)
                    else:
                        self.assertFalse(os.path.exists(file), f"{file} left in the temporary folder")

    def test_late_answer_on_the_command_line_leaves_no_file_behind(self):
        env, log = self.private_bus("late")
        result = self.run_once("--screen", "--output", "late.png", env=env, timeout=120)
        self.assertEqual(result.returncode, 1)
        self.assertIn("did not answer in time", result.stderr)
        harness.wait_for(lambda: "answered late" in open(log).read(), timeout=10, what="the late answer")
        files = [line.split()[3] for line in open(log) if line.startswith("call")]
        self.assertTrue(files)
        for file in files:
            self.assertFalse(os.path.exists(file), f"{file} left in the temporary folder")

    def test_missing_portal_or_bus_is_told(self):
        env, _ = self.private_bus()
        result = self.run_once("--screen", "--output", "none.png", env=env, timeout=30)
        self.assertEqual(result.returncode, 1)
        self.assertIn("offers no screenshot portal", result.stderr)
        env = dict(self.env, DBUS_SESSION_BUS_ADDRESS=f"unix:path={self.home}/no-bus")
        result = self.run_once("--screen", "--output", "none.png", env=env, timeout=30)
        self.assertEqual(result.returncode, 1)
        self.assertIn("no D-Bus session bus", result.stderr)


if __name__ == "__main__":
    unittest.main()
