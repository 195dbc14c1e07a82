"""Helpers for tests that drive the real program on the tests' own X server.

Every test gets a private XDG_CONFIG_HOME, so the developer's settings are never touched.
"""
import ctypes
import itertools
import os
import select
import shutil
import struct
import subprocess
import tempfile
import time
import unittest

X_DIR = os.environ.get("GLANZER_X_DIR", "")
BIN_DIR = os.environ.get("GLANZER_BIN_DIR", "")
SOURCE_DIR = os.environ.get("GLANZER_SOURCE_DIR", "")
GLANZER = os.path.join(BIN_DIR, "app", "glanzer")


def x_display():
    with open(os.path.join(X_DIR, "display")) as f:
        return ":" + f.read().strip()


def x_env(extra=None):
    env = dict(os.environ)
    env["DISPLAY"] = x_display()
    env["XDG_RUNTIME_DIR"] = os.path.join(X_DIR, "runtime")
    env.pop("QT_QPA_PLATFORM", None)
    if extra:
        env.update(extra)
    return env


def run(args, env=None, check=True, timeout=30):
    return subprocess.run(args, env=env or x_env(), check=check, timeout=timeout,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def xdotool(*args, env=None, check=True, timeout=30):
    """Runs xdotool and gives what it printed, stripped; the X server has done all it asked by then.

    With `check`, a run that fails or does not end is a test failure naming xdotool's own words,
    except a search that finds nothing (exit status 1), which gives an empty text.
    """
    try:
        done = run(["xdotool", *args], env=env, check=False, timeout=timeout)
    except subprocess.TimeoutExpired:
        raise AssertionError(f"xdotool {' '.join(args)} did not end within {timeout} s") from None
    found_nothing = args[:1] == ("search",) and done.returncode == 1
    if check and done.returncode != 0 and not found_nothing:
        raise AssertionError(f"xdotool {' '.join(args)} failed ({done.returncode}): {done.stderr.strip()}")
    return done.stdout.strip()


def wait_for(predicate, timeout=10.0, interval=0.05, what="condition"):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(interval)
    raise AssertionError(f"timed out waiting for {what}")


def find_windows(name, env=None, only_visible=True):
    """X window ids whose title is exactly `name`."""
    args = ["search"] + (["--onlyvisible"] if only_visible else []) + ["--name", f"^{name}$"]
    out = xdotool(*args, env=env, check=False).split()
    return [int(w) for w in out]


def window_geometry(window, env=None):
    """(x, y, width, height) of a window's client area in root coordinates, from xwininfo."""
    out = run(["xwininfo", "-id", str(window)], env=env).stdout
    fields = {}
    for line in out.splitlines():
        line = line.strip()
        for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
            if line.startswith(key + ":"):
                fields[key] = int(line.split(":")[1])
    return (fields["Absolute upper-left X"], fields["Absolute upper-left Y"], fields["Width"], fields["Height"])


class WindowWatch:
    """An X client of the test's own that records when windows are mapped and unmapped, and
    can wait until a Qt program has handled every X event sent to it so far.

    The wait sends the window _NET_WM_PING, which Qt answers from its event loop in the order the
    events came: once the answer is back, the program has seen every key press or release made
    before, and every map or unmap of a watched window it made before answering is in `events`.
    """

    _STRUCTURE_NOTIFY = 1 << 17
    _CW_EVENT_MASK = 1 << 11
    _UNMAP_NOTIFY, _MAP_NOTIFY, _CLIENT_MESSAGE = 18, 19, 33

    class _RootIterator(ctypes.Structure):
        _fields_ = [("data", ctypes.c_void_p), ("rem", ctypes.c_int), ("index", ctypes.c_int)]

    def __init__(self, env):
        xcb = ctypes.CDLL("libxcb.so.1")
        self._libc = ctypes.CDLL(None)
        self._libc.free.argtypes = [ctypes.c_void_p]
        xcb.xcb_connect.restype = ctypes.c_void_p
        xcb.xcb_connect.argtypes = [ctypes.c_char_p, ctypes.c_void_p]
        for name in ("xcb_connection_has_error", "xcb_get_file_descriptor", "xcb_flush", "xcb_disconnect"):
            getattr(xcb, name).argtypes = [ctypes.c_void_p]
        xcb.xcb_get_setup.restype = ctypes.c_void_p
        xcb.xcb_get_setup.argtypes = [ctypes.c_void_p]
        xcb.xcb_setup_roots_iterator.restype = self._RootIterator
        xcb.xcb_setup_roots_iterator.argtypes = [ctypes.c_void_p]
        xcb.xcb_intern_atom.restype = ctypes.c_uint
        xcb.xcb_intern_atom.argtypes = [ctypes.c_void_p, ctypes.c_uint8, ctypes.c_uint16, ctypes.c_char_p]
        xcb.xcb_intern_atom_reply.restype = ctypes.c_void_p
        xcb.xcb_intern_atom_reply.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_void_p]
        xcb.xcb_change_window_attributes.argtypes = [ctypes.c_void_p, ctypes.c_uint32, ctypes.c_uint32,
                                                     ctypes.c_void_p]
        xcb.xcb_send_event.argtypes = [ctypes.c_void_p, ctypes.c_uint8, ctypes.c_uint32, ctypes.c_uint32,
                                       ctypes.c_char_p]
        xcb.xcb_poll_for_event.restype = ctypes.c_void_p
        xcb.xcb_poll_for_event.argtypes = [ctypes.c_void_p]
        self._xcb = xcb
        self._conn = xcb.xcb_connect(env["DISPLAY"].encode(), None)
        if xcb.xcb_connection_has_error(self._conn):
            xcb.xcb_disconnect(self._conn)
            raise AssertionError(f"cannot connect to the X server {env['DISPLAY']}")
        roots = xcb.xcb_setup_roots_iterator(xcb.xcb_get_setup(self._conn))
        self._root = ctypes.c_uint32.from_address(roots.data).value
        self._wm_protocols = self._atom(b"WM_PROTOCOLS")
        self._ping = self._atom(b"_NET_WM_PING")
        self._stamps = itertools.count(1)
        # Qt sends its answers to the root window for its structure listeners.
        self._select(self._root)
        self.events = []

    def close(self):
        self._xcb.xcb_disconnect(self._conn)

    def _atom(self, name):
        reply = self._xcb.xcb_intern_atom_reply(self._conn, self._xcb.xcb_intern_atom(self._conn, 0, len(name), name),
                                                None)
        if not reply:
            raise AssertionError(f"no atom {name}")
        atom = struct.unpack_from("<I", ctypes.string_at(reply, 12), 8)[0]
        self._libc.free(reply)
        return atom

    def _select(self, window):
        mask = ctypes.c_uint32(self._STRUCTURE_NOTIFY)
        self._xcb.xcb_change_window_attributes(self._conn, window, self._CW_EVENT_MASK, ctypes.byref(mask))
        self._xcb.xcb_flush(self._conn)

    def watch(self, window):
        """Records ("map", window) and ("unmap", window) in `events` from now on."""
        self._select(window)

    def sync(self, window, timeout=20.0):
        """Returns once the program owning `window` has handled every X event sent to it before."""
        stamp = next(self._stamps)
        ping = struct.pack("<BBHII5I", self._CLIENT_MESSAGE, 32, 0, window, self._wm_protocols,
                           self._ping, stamp, window, 0, 0)
        self._xcb.xcb_send_event(self._conn, 0, window, 0, ping)
        self._xcb.xcb_flush(self._conn)
        deadline = time.monotonic() + timeout
        fd = self._xcb.xcb_get_file_descriptor(self._conn)
        while True:
            event = self._xcb.xcb_poll_for_event(self._conn)
            if event:
                raw = ctypes.string_at(event, 32)
                self._libc.free(event)
                kind = raw[0] & 0x7F
                if kind in (self._MAP_NOTIFY, self._UNMAP_NOTIFY):
                    event_window, mapped_window = struct.unpack_from("<II", raw, 4)
                    if event_window == mapped_window:
                        self.events.append(("map" if kind == self._MAP_NOTIFY else "unmap", mapped_window))
                elif kind == self._CLIENT_MESSAGE:
                    data = struct.unpack_from("<5I", raw, 12)
                    if data[0] == self._ping and data[1] == stamp and data[2] == window:
                        return
                continue
            if self._xcb.xcb_connection_has_error(self._conn):
                raise AssertionError("the X connection broke")
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"window {window:#x} did not answer a ping")
            select.select([fd], [], [], left)


class GlanzerTestCase(unittest.TestCase):
    """Starts the real program with a private settings folder, and stops it afterwards."""

    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="glanzer-test-")
        self.config = os.path.join(self.home, "config")
        os.makedirs(self.config)
        self.env = x_env({"XDG_CONFIG_HOME": self.config, "HOME": self.home})
        self.proc = None

    def tearDown(self):
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait(10)
        # Keys held by a failed test would stay down for every later one.
        xdotool("keyup", "ctrl", "shift", "alt", "r", env=self.env, check=False)
        shutil.rmtree(self.home, ignore_errors=True)

    def settings_path(self):
        return os.path.join(self.config, "glanzer", "registry.ini")

    def write_settings(self, values):
        os.makedirs(os.path.dirname(self.settings_path()), exist_ok=True)
        with open(self.settings_path(), "w", encoding="utf-8") as f:
            f.write("[HKEY_LOCAL_MACHINE\\software\\Glanzer\\Glanzer]\n")
            for k, v in values.items():
                f.write(f"{k}={v}\n")

    def start(self, args=(), env=None):
        self.proc = subprocess.Popen([GLANZER, *args], env=env or self.env,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        return wait_for(lambda: self._main_window(), timeout=20, what="the main window")

    def _main_window(self):
        if self.proc.poll() is not None:
            raise AssertionError(f"glanzer exited early: {self.proc.returncode}\n{self.proc.stderr.read()}")
        windows = find_windows("Glanzer", env=self.env)
        return windows[0] if windows else None

    def stop(self, timeout=10):
        out, err = self.proc.communicate(timeout=timeout)
        return self.proc.returncode, out, err
