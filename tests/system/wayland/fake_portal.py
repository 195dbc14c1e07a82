#!/usr/bin/python3
"""A Screenshot portal that answers as told, for the faults a real desktop rarely shows.

Usage: fake_portal.py LOG ANSWER...   (one answer per call, the last one repeated)
  picture       runs grim into a temporary file and answers its file:// address
  cancelled     answers 1 (the user cancelled)
  other         answers 2 (the desktop refused)
  silent        never answers
  http          answers 0 with an http:// address
  text          answers 0 with a temporary text file
  small         answers 0 with a 64x48 PNG
Each call appends "call interactive=<bool> <answer> <file>" to LOG; the name is owned once
"ready" is in LOG."""
import os
import subprocess
import sys
import tempfile

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

log_path, answers = sys.argv[1], sys.argv[2:]


def log(line):
    with open(log_path, "a") as f:
        f.write(line + "\n")


class Request(dbus.service.Object):
    @dbus.service.signal("org.freedesktop.portal.Request", signature="ua{sv}")
    def Response(self, response, results):
        pass

    @dbus.service.method("org.freedesktop.portal.Request")
    def Close(self):
        log("closed")


class Portal(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/org/freedesktop/portal/desktop")
        self.bus = bus
        self.calls = 0

    @dbus.service.method("org.freedesktop.portal.Screenshot", in_signature="sa{sv}", out_signature="o",
                         sender_keyword="sender")
    def Screenshot(self, parent_window, options, sender):
        answer = answers[min(self.calls, len(answers) - 1)]
        self.calls += 1
        token = str(options.get("handle_token", "t"))
        path = f"/org/freedesktop/portal/desktop/request/{sender[1:].replace('.', '_')}/{token}"
        request = Request(self.bus, path)
        code, uri, file = 0, "", ""
        if answer == "picture":
            fd, file = tempfile.mkstemp(prefix="glanzer-fake-", suffix=".png", dir="/tmp")
            os.close(fd)
            subprocess.run(["grim", file], check=True)
            uri = "file://" + file
        elif answer == "cancelled":
            code = 1
        elif answer == "other":
            code = 2
        elif answer == "http":
            uri = "http://127.0.0.1/screenshot.png"
        elif answer == "text":
            fd, file = tempfile.mkstemp(prefix="glanzer-fake-", suffix=".png", dir="/tmp")
            os.write(fd, b"not a picture\n")
            os.close(fd)
            uri = "file://" + file
        elif answer == "small":
            fd, file = tempfile.mkstemp(prefix="glanzer-fake-", suffix=".png", dir="/tmp")
            os.close(fd)
            subprocess.run(["convert", "-size", "64x48", "xc:red", file], check=True)
            uri = "file://" + file
        log(f"call interactive={bool(options.get('interactive', False))} {answer} {file}")
        if answer != "silent":
            results = {"uri": dbus.String(uri, variant_level=1)} if uri else {}
            GLib.idle_add(lambda: request.Response(dbus.UInt32(code), dbus.Dictionary(results, signature="sv")))
        return dbus.ObjectPath(path)


DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
portal = Portal(bus)
name = dbus.service.BusName("org.freedesktop.portal.Desktop", bus)
log("ready")
GLib.MainLoop().run()
