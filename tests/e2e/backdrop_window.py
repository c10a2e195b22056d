#!/usr/bin/env python3
"""A plain grey window for the journeys to put behind Zuzu's, as any other program's window on
the desktop. It prints one line per button press ("press X Y TIME", root coordinates and the
X server's time) and one each
time it takes the keyboard focus ("focus"), so a journey can tell where a click landed.

  backdrop_window.py X Y W H

Runs until it is terminated."""
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402

x, y, w, h = (int(v) for v in sys.argv[1:5])
window = Gtk.Window(title="backdrop-stand-in")
# No frame: a title bar's colours next to her would pass for her own on the screen.
window.set_decorated(False)
window.set_default_size(w, h)
window.move(x, y)
window.override_background_color(Gtk.StateFlags.NORMAL, Gdk.RGBA(0.5, 0.5, 0.5, 1))
window.add_events(Gdk.EventMask.BUTTON_PRESS_MASK)


def pressed(_widget, event):
    # (a second quick press also comes as a double-click event: one line per press)
    if event.type == Gdk.EventType.BUTTON_PRESS:
        print(f"press {int(event.x_root)} {int(event.y_root)} {event.time}", flush=True)
    return False


def focused(*_):
    print("focus", flush=True)
    return False


window.connect("button-press-event", pressed)
window.connect("focus-in-event", focused)
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
