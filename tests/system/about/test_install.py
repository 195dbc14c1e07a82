"""Glanzer installed as a desktop application: the install tree, its validators, and the
Debian package installed with dpkg and started on the tests' X server."""
import configparser
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
import harness  # noqa: E402

APP_ID = "example.glanzer.Glanzer"
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)
LANGUAGE_SOURCE = os.path.join(harness.SOURCE_DIR, "resources", "glanzerlang.ini")


def desktop_entry(path):
    parser = configparser.RawConfigParser(interpolation=None)
    parser.optionxform = str
    with open(path, encoding="utf-8") as f:
        parser.read_file(f)
    return parser["Desktop Entry"]


def desktop_actions(path):
    """Each action of a desktop entry: its French name and its command."""
    parser = configparser.RawConfigParser(interpolation=None)
    parser.optionxform = str
    with open(path, encoding="utf-8") as f:
        parser.read_file(f)
    prefix = "Desktop Action "
    return {name[len(prefix):]: (parser[name]["Name"], parser[name]["Exec"])
            for name in parser.sections() if name.startswith(prefix)}


def language_probe(ini_path):
    """A language of the file, other than the first, whose exit prompt title (F118) differs from
    the built-in one: (name, title), or None."""
    with open(ini_path, encoding="cp1252") as f:
        lines = [line.strip() for line in f]
    sections, current = [], None
    for line in lines:
        if line.startswith("["):
            current = [line[1:-1], None]
            sections.append(current)
        elif current is not None and line.startswith("F118="):
            current[1] = line[len("F118="):]
    for name, title in sections[1:]:
        if title and title != "Confirmation":
            return name, title
    return None


class InstallTree(unittest.TestCase):
    def setUp(self):
        self.prefix = tempfile.mkdtemp(prefix="glanzer-install-")

    def tearDown(self):
        shutil.rmtree(self.prefix, ignore_errors=True)

    def test_install_puts_every_file_in_place_and_the_validators_pass(self):
        harness.run(["cmake", "--install", harness.BIN_DIR, "--prefix", self.prefix], env=dict(os.environ))
        binary = os.path.join(self.prefix, "bin", "glanzer")
        self.assertTrue(os.access(binary, os.X_OK), binary)
        # The installed program finds its window's part: with no display at all, the region's
        # overlay is refused by that part, not for want of it.
        bare = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        refused = harness.run([binary, "--region", "-o", os.path.join(self.prefix, "r.png")], env=bare, check=False)
        self.assertEqual(refused.returncode, 1, refused.stderr)
        self.assertIn("start it inside an X session", refused.stderr)

        desktop = os.path.join(self.prefix, "share", "applications", APP_ID + ".desktop")
        metainfo = os.path.join(self.prefix, "share", "metainfo", APP_ID + ".metainfo.xml")
        for validator in (["desktop-file-validate", desktop], ["appstreamcli", "validate", "--no-net", metainfo]):
            proc = harness.run(validator, env=dict(os.environ), check=False)
            self.assertEqual(proc.returncode, 0, proc.stdout + proc.stderr)

        entry = desktop_entry(desktop)
        self.assertEqual(entry["Exec"], "glanzer")
        self.assertEqual(entry["Type"], "Application")
        # Launchers and shortcut settings list the three one-off captures.
        self.assertEqual(entry["Actions"], "screen;window;region;")
        actions = desktop_actions(desktop)
        self.assertEqual(actions, {"screen": ("Capture d'écran", "glanzer --screen"),
                                   "window": ("Capture de la fenêtre active", "glanzer --window"),
                                   "region": ("Capture d'une région", "glanzer --region")})

        manual = os.path.join(self.prefix, "share", "man", "man1", "glanzer.1")
        lint = harness.run(["groff", "-man", "-ww", "-z", manual], env=dict(os.environ), check=False)
        self.assertEqual((lint.returncode, lint.stderr), (0, ""))
        shown = harness.run(["man", "-l", manual], env=dict(os.environ, MANWIDTH="100")).stdout
        for text in ("--screen", "--output", "EXIT STATUS", self._project_version()):
            self.assertIn(text, shown)
        for size in ICON_SIZES:
            icon = os.path.join(self.prefix, "share", "icons", "hicolor", f"{size}x{size}", "apps",
                                entry["Icon"] + ".png")
            out = harness.run(["identify", "-format", "%m %w %h", icon], env=dict(os.environ)).stdout
            self.assertEqual(out.split(), ["PNG", str(size), str(size)], icon)

        root = ET.parse(metainfo).getroot()
        self.assertEqual(root.findtext("id"), APP_ID)
        self.assertEqual(root.find("launchable").text, APP_ID + ".desktop")
        self.assertEqual(root.find("provides/binary").text, "glanzer")
        self.assertEqual(root.find("releases/release").get("version"), self._project_version())

        if os.path.exists(LANGUAGE_SOURCE):
            with open(LANGUAGE_SOURCE, "rb") as src, \
                    open(os.path.join(self.prefix, "share", "glanzer", "glanzerlang.ini"), "rb") as dst:
                self.assertEqual(src.read(), dst.read())
        # The user guide, in French and English, beside the language file.
        for page in ("aide glanzer.html", "help glanzer.html"):
            with open(os.path.join(harness.SOURCE_DIR, "resources", "help", page), "rb") as src, \
                    open(os.path.join(self.prefix, "share", "glanzer", page), "rb") as dst:
                self.assertEqual(src.read(), dst.read())

    def _project_version(self):
        with open(os.path.join(harness.BIN_DIR, "CMakeCache.txt")) as f:
            for line in f:
                if line.startswith("CMAKE_PROJECT_VERSION:"):
                    return line.strip().split("=", 1)[1]
        self.fail("no project version in the build's cache")


class DebianPackage(harness.GlanzerTestCase):
    """Installs the package system-wide, so it runs only as root (as CI does) and removes it after."""

    def setUp(self):
        if os.geteuid() != 0:
            self.skipTest("installing a package needs root")
        if subprocess.run(["dpkg-query", "-W", "glanzer"], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0:
            self.skipTest("a glanzer package is already installed; not replacing it")
        super().setUp()
        self.packages = tempfile.mkdtemp(prefix="glanzer-deb-")
        self.installed = False

    def tearDown(self):
        super().tearDown()
        if self.installed:
            self._dpkg(["-r", "glanzer"])
        shutil.rmtree(self.packages, ignore_errors=True)

    def _dpkg(self, args):
        # Another process may hold the dpkg lock for a while.
        deadline = time.monotonic() + 300
        while True:
            proc = subprocess.run(["dpkg", *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                  env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
            if proc.returncode == 0 or "lock" not in proc.stderr or time.monotonic() > deadline:
                return proc
            time.sleep(2)

    def test_package_installs_and_the_program_starts_with_its_language_file(self):
        harness.run(["cpack", "-G", "DEB", "--config", os.path.join(harness.BIN_DIR, "CPackConfig.cmake"),
                     "-B", self.packages], env=dict(os.environ), timeout=300)
        debs = glob.glob(os.path.join(self.packages, "glanzer_*.deb"))
        self.assertEqual(len(debs), 1, debs)
        depends = harness.run(["dpkg-deb", "-f", debs[0], "Depends"], env=dict(os.environ)).stdout
        for package in ("qt6-qpa-plugins", "libqt6widgets6"):
            self.assertIn(package, depends)

        proc = self._dpkg(["-i", debs[0]])
        self.installed = True
        self.assertEqual(proc.returncode, 0, proc.stdout + proc.stderr)
        files = harness.run(["dpkg", "-L", "glanzer"], env=dict(os.environ)).stdout.splitlines()
        for path in ("/usr/bin/glanzer", "/usr/share/man/man1/glanzer.1", f"/usr/share/applications/{APP_ID}.desktop",
                     f"/usr/share/metainfo/{APP_ID}.metainfo.xml", "/usr/share/icons/hicolor/48x48/apps/glanzer.png",
                     "/usr/share/glanzer/aide glanzer.html", "/usr/share/glanzer/help glanzer.html"):
            self.assertIn(path, files)

        probe = None
        if os.path.exists(LANGUAGE_SOURCE):
            self.assertIn("/usr/share/glanzer/glanzerlang.ini", files)
            probe = language_probe("/usr/share/glanzer/glanzerlang.ini")
        if probe:
            self.write_settings({"Langu": probe[0]})

        self.proc = subprocess.Popen(["/usr/bin/glanzer"], env=self.env, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True)
        window = harness.wait_for(self._main_window, timeout=20, what="the installed program's window")
        wm_class = harness.run(["xprop", "-id", str(window), "WM_CLASS"], env=self.env).stdout
        entry = desktop_entry(f"/usr/share/applications/{APP_ID}.desktop")
        self.assertIn(f'"{entry["StartupWMClass"]}"', wm_class)

        if probe is None:
            self.skipTest("no language file with a translated exit prompt to tell that it was read")
        # The exit prompt's title comes from the language file: it shows only if the file was found.
        harness.xdotool("windowactivate", "--sync", str(window), env=self.env)
        harness.xdotool("key", "--clearmodifiers", "alt+F4", env=self.env)
        harness.wait_for(lambda: harness.find_windows(probe[1], env=self.env), what=f"the prompt titled {probe[1]}")


if __name__ == "__main__":
    unittest.main()
