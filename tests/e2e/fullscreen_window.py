#!/usr/bin/env python3
"""A plain dark window that goes fullscreen at once, as a video player or a slide show does.
Runs until it is terminated."""
import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402

window = Gtk.Window(title="fullscreen-stand-in")
window.override_background_color(Gtk.StateFlags.NORMAL, Gdk.RGBA(0.12, 0.12, 0.12, 1))
window.connect("destroy", Gtk.main_quit)
window.show_all()
window.fullscreen()
Gtk.main()
