"""Helpers for tests that drive the real program on the tests' own X server.

Every test gets a private XDG_CONFIG_HOME, so the developer's settings are never touched.
"""
import os
import shutil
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
    args = ["xdotool", "search"] + (["--onlyvisible"] if only_visible else []) + ["--name", f"^{name}$"]
    out = run(args, env=env, check=False).stdout.split()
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
        run(["xdotool", "keyup", "ctrl", "shift", "alt", "r"], env=self.env, check=False)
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
