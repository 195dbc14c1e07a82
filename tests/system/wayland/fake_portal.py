#!/usr/bin/python3
"""A Screenshot portal that answers as told, for the faults a real desktop rarely shows.

Usage: fake_portal.py [--shortcuts] LOG ANSWER...   (one answer per call, the last one repeated)
  picture       runs grim into a temporary file and answers its file:// address
  cancelled     answers 1 (the user cancelled)
  other         answers 2 (the desktop refused)
  silent        never answers
  late          writes a PNG of the screen at once, but answers its address only after 16 s
  http          answers 0 with an http:// address
  text          answers 0 with a temporary text file
  small         answers 0 with a 64x48 PNG
Each call appends "call interactive=<bool> <answer> <file>" to LOG; the name is owned once
"ready" is in LOG. With --shortcuts it offers GlobalShortcuts too: a binding appends
"bind <id> <preferred trigger>", and the method org.glanzer.Test.Press sends Activated for the
last shortcut bound."""
import os
import subprocess
import sys
import tempfile

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

arguments = sys.argv[1:]
shortcuts = arguments[0] == "--shortcuts"
if shortcuts:
    arguments = arguments[1:]
log_path, answers = arguments[0], arguments[1:]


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
        self.keep = []
        self.bound = None

    def request(self, sender, options):
        token = str(options.get("handle_token", "t"))
        request = Request(self.bus, f"/org/freedesktop/portal/desktop/request/{sender[1:].replace('.', '_')}/{token}")
        self.keep.append(request)
        return request

    @dbus.service.method("org.freedesktop.DBus.Properties", in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if interface == "org.freedesktop.portal.GlobalShortcuts" and shortcuts and name == "version":
            return dbus.UInt32(1, variant_level=1)
        raise dbus.exceptions.DBusException(f"no {interface}.{name}",
                                            name="org.freedesktop.DBus.Error.UnknownProperty")

    @dbus.service.method("org.freedesktop.portal.GlobalShortcuts", in_signature="a{sv}", out_signature="o",
                         sender_keyword="sender")
    def CreateSession(self, options, sender):
        request = self.request(sender, options)
        session = (f"/org/freedesktop/portal/desktop/session/{sender[1:].replace('.', '_')}/"
                   f"{options['session_handle_token']}")
        log(f"session {session}")
        GLib.idle_add(lambda: request.Response(dbus.UInt32(0), dbus.Dictionary(
            {"session_handle": dbus.String(session, variant_level=1)}, signature="sv")))
        return request._object_path

    @dbus.service.method("org.freedesktop.portal.GlobalShortcuts", in_signature="oa(sa{sv})sa{sv}",
                         out_signature="o", sender_keyword="sender")
    def BindShortcuts(self, session, bindings, parent_window, options, sender):
        request = self.request(sender, options)
        for shortcut_id, properties in bindings:
            log(f"bind {shortcut_id} {properties.get('preferred_trigger', '')}")
            self.bound = (session, shortcut_id)
        GLib.idle_add(lambda: request.Response(dbus.UInt32(0), dbus.Dictionary({}, signature="sv")))
        return request._object_path

    @dbus.service.signal("org.freedesktop.portal.GlobalShortcuts", signature="osta{sv}")
    def Activated(self, session, shortcut_id, timestamp, options):
        pass

    @dbus.service.method("org.glanzer.Test")
    def Press(self):
        log("press")
        self.Activated(self.bound[0], self.bound[1], dbus.UInt64(0), dbus.Dictionary({}, signature="sv"))

    @dbus.service.method("org.freedesktop.portal.Screenshot", in_signature="sa{sv}", out_signature="o",
                         sender_keyword="sender")
    def Screenshot(self, parent_window, options, sender):
        answer = answers[min(self.calls, len(answers) - 1)]
        self.calls += 1
        request = self.request(sender, options)
        path = request._object_path
        code, uri, file = 0, "", ""
        if answer in ("picture", "late"):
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

            def respond():
                request.Response(dbus.UInt32(code), dbus.Dictionary(results, signature="sv"))
                log(f"answered {answer}")
                return False
            if answer == "late":
                GLib.timeout_add(16000, respond)
            else:
                GLib.idle_add(respond)
        return dbus.ObjectPath(path)


DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
portal = Portal(bus)
name = dbus.service.BusName("org.freedesktop.portal.Desktop", bus)
log("ready")
GLib.MainLoop().run()
