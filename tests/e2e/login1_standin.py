#!/usr/bin/env python3
"""A stand-in for logind on a private "system bus" (DBUS_SYSTEM_BUS_ADDRESS) and for a screen
saver on the session bus, for the journeys that lock Zuzu with the session.

Owns org.freedesktop.login1, answers GetSessionByPID and GetSession with one session object, and
emits what a line on stdin asks for:
  lock          the session's Lock
  sleep         the manager's PrepareForSleep(true)
  screensaver   org.freedesktop.ScreenSaver ActiveChanged(true) on the session bus
  spoof-lock    Lock on the session's path, from a second connection that owns nothing
Prints "ready" once both names are owned, and every method call it answers."""
import os
import sys

from gi.repository import Gio, GLib

SESSION_PATH = "/org/freedesktop/login1/session/c1"
MANAGER_XML = """<node><interface name="org.freedesktop.login1.Manager">
  <method name="GetSessionByPID"><arg type="u" direction="in"/><arg type="o" direction="out"/></method>
  <method name="GetSession"><arg type="s" direction="in"/><arg type="o" direction="out"/></method>
  <signal name="PrepareForSleep"><arg type="b"/></signal>
</interface></node>"""
SAVER_XML = """<node><interface name="org.freedesktop.ScreenSaver">
  <method name="GetActive"><arg type="b" direction="out"/></method>
  <signal name="ActiveChanged"><arg type="b"/></signal>
</interface></node>"""

FLAGS = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
         | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)


def say(line):
    print(line, flush=True)


def connect_system():
    return Gio.DBusConnection.new_for_address_sync(os.environ["DBUS_SYSTEM_BUS_ADDRESS"], FLAGS, None, None)


def on_manager_call(conn, sender, path, iface, method, params, invocation):
    say(f"call {method} {params.unpack()[0]}")
    invocation.return_value(GLib.Variant("(o)", (SESSION_PATH,)))


def on_saver_call(conn, sender, path, iface, method, params, invocation):
    invocation.return_value(GLib.Variant("(b)", (False,)))


def main():
    system = connect_system()
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    system.register_object("/org/freedesktop/login1", Gio.DBusNodeInfo.new_for_xml(MANAGER_XML).interfaces[0],
                           on_manager_call, None, None)
    session.register_object("/org/freedesktop/ScreenSaver", Gio.DBusNodeInfo.new_for_xml(SAVER_XML).interfaces[0],
                            on_saver_call, None, None)
    owned = set()

    def acquired(_conn, name):
        owned.add(name)
        if len(owned) == 2:
            say("ready")

    Gio.bus_own_name_on_connection(system, "org.freedesktop.login1", Gio.BusNameOwnerFlags.NONE, acquired, None)
    Gio.bus_own_name_on_connection(session, "org.freedesktop.ScreenSaver", Gio.BusNameOwnerFlags.NONE, acquired, None)
    stranger = connect_system()

    def emit(conn, path, iface, member, args):
        conn.emit_signal(None, path, iface, member, args)
        conn.flush_sync(None)
        say(f"sent {member}")

    actions = {
        "lock": lambda: emit(system, SESSION_PATH, "org.freedesktop.login1.Session", "Lock", None),
        "sleep": lambda: emit(system, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                              "PrepareForSleep", GLib.Variant("(b)", (True,))),
        "screensaver": lambda: emit(session, "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver",
                                    "ActiveChanged", GLib.Variant("(b)", (True,))),
        "spoof-lock": lambda: emit(stranger, SESSION_PATH, "org.freedesktop.login1.Session", "Lock", None),
    }
    loop = GLib.MainLoop()

    def on_input(channel, condition):
        # Raw reads: a buffered reader could hold a second line back from the next wake-up.
        data = os.read(sys.stdin.fileno(), 4096)
        if not data:
            loop.quit()
            return False
        for line in data.decode().split():
            action = actions.get(line)
            if action:
                action()
        return True

    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                      GLib.IO_IN | GLib.IO_HUP, on_input)
    loop.run()


if __name__ == "__main__":
    main()
