/*
 * Tells a callback when the active X window starts or stops being fullscreen on the monitor that
 * holds the main window. watch() finds the root window, installs an event filter and takes a first
 * reading; after that, X events lead to follow_active_window() when another window becomes active,
 * or straight to evaluate() when the active one changes. active_ decides whose events count, and
 * fullscreen_ keeps the last answer so that the callback hears changes, not repeats.
 */
#include "platform/gtk/fullscreen_watch.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include "platform/gtk/main_window.h"

namespace zuzu::gtk {
namespace {

Display* xdisplay(GdkDisplay* display) {
  return GDK_DISPLAY_XDISPLAY(display);
}

Atom atom(GdkDisplay* display, const char* name) {
  return gdk_x11_get_xatom_by_name_for_display(display, name);
}

// A window property as a list of 32-bit items (XLib hands them over as longs).
std::vector<unsigned long> property(GdkDisplay* display, ::Window window, const char* name,
                                    Atom type) {
  std::vector<unsigned long> items;
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // The window may belong to another program and be gone by now; without the trap the resulting X
  // error would end this process.
  gdk_x11_display_error_trap_push(display);
  // Offset and length count 32-bit units, so at most 1024 items are read.
  const int status = XGetWindowProperty(xdisplay(display), window, atom(display, name), 0, 1024,
                                        False, type, &actual, &format, &count, &after, &data);
  gdk_x11_display_error_trap_pop_ignored(display);
  // A missing property or one of another type gives an empty list, which callers read as "none".
  if (status == Success && data && actual == type && format == 32) {
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    items.assign(values, values + count);
  }
  // Xlib can allocate a buffer even for a result rejected above, so freeing it does not depend on
  // that check.
  if (data) XFree(data);
  return items;
}

}  // namespace

// On a display that is not X it returns before storing the callback, which then never runs. The
// filter holds a bare pointer to this object, so the object must outlive the delivery of events.
void X11FullscreenWatch::watch(std::function<void(bool)> on_change) {
  display_ = gdk_display_get_default();
  if (!display_ || !GDK_IS_X11_DISPLAY(display_)) return;
  on_change_ = std::move(on_change);
  GdkWindow* root = gdk_get_default_root_window();
  root_ = GDK_WINDOW_XID(root);
  // Added to the present mask, because setting the new bit alone would drop the events GDK already
  // selected on the root.
  gdk_window_set_events(root, GdkEventMask(gdk_window_get_events(root) | GDK_PROPERTY_CHANGE_MASK));
  // A filter for every window: the active window is not one of ours, so GDK has no GdkWindow to
  // deliver its events to.
  gdk_window_add_filter(nullptr, on_event, this);
  // Nothing announces a window that is already active, so the first reading is taken here and may
  // call on_change before watch() returns.
  follow_active_window();
}

GdkFilterReturn X11FullscreenWatch::on_event(GdkXEvent* raw, GdkEvent*, gpointer data) {
  auto* self = static_cast<X11FullscreenWatch*>(data);
  const auto* event = static_cast<XEvent*>(raw);
  if (event->type == PropertyNotify) {
    const XPropertyEvent& p = event->xproperty;
    if (p.window == self->root_ && p.atom == atom(self->display_, "_NET_ACTIVE_WINDOW")) {
      self->follow_active_window();
    } else if (p.window == self->active_ && p.atom == atom(self->display_, "_NET_WM_STATE")) {
      self->evaluate();
    }
  } else if (event->type == ConfigureNotify && event->xconfigure.window == self->active_) {
    self->evaluate();  // moved to another screen
  } else if (event->type == DestroyNotify && event->xdestroywindow.window == self->active_) {
    // Cleared first, so evaluate() reports "not fullscreen" without querying a window that no
    // longer exists.
    self->active_ = 0;
    self->evaluate();
  }
  return GDK_FILTER_CONTINUE;
}

void X11FullscreenWatch::follow_active_window() {
  const auto active = property(display_, root_, "_NET_ACTIVE_WINDOW", XA_WINDOW);
  // A missing property and a stored 0 both mean that no window is active.
  const ::Window now = active.empty() ? 0 : active.front();
  if (now != active_) {
    Display* x = xdisplay(display_);
    gdk_x11_display_error_trap_push(display_);
    // Our own windows keep the event mask GDK gave them.
    if (active_ && !gdk_x11_window_lookup_for_display(display_, active_)) {
      XSelectInput(x, active_, NoEventMask);
    }
    if (now && !gdk_x11_window_lookup_for_display(display_, now)) {
      // The first mask brings the _NET_WM_STATE changes, the second the ConfigureNotify and
      // DestroyNotify events that on_event() waits for. Selecting before evaluate() reads the
      // state means a change in between still arrives as an event.
      XSelectInput(x, now, PropertyChangeMask | StructureNotifyMask);
    }
    gdk_x11_display_error_trap_pop_ignored(display_);
    active_ = now;
  }
  evaluate();
}

// Compares the monitors under the two windows' centres. A 1920x1080 window at root position (1920,
// 0) has its centre at (2880, 540), or (1440, 270) in logical pixels at scale 2.
bool X11FullscreenWatch::covers_character_screen(unsigned long window) const {
  Display* x = xdisplay(display_);
  gdk_x11_display_error_trap_push(display_);
  ::Window root_return = 0, child = 0;
  int wx = 0, wy = 0, rx = 0, ry = 0;
  unsigned int w = 0, h = 0, border = 0, depth = 0;
  // XGetGeometry gives a position relative to the parent, which may be a window manager's frame,
  // so the window's own origin is translated to root coordinates.
  const bool known = XGetGeometry(x, window, &root_return, &wx, &wy, &w, &h, &border, &depth) &&
                     XTranslateCoordinates(x, window, root_, 0, 0, &rx, &ry, &child);
  gdk_x11_display_error_trap_pop_ignored(display_);
  if (!known) return false;
  // X speaks physical pixels, GDK logical ones.
  const int scale = gdk_window_get_scale_factor(gdk_get_default_root_window());
  GdkMonitor* theirs = gdk_display_get_monitor_at_point(display_, (rx + int(w) / 2) / scale,
                                                        (ry + int(h) / 2) / scale);
  const WindowPosition mine = window_.position();
  // position() multiplies by its scale, so this divides it out again; a scale of 0 falls back to 1
  // to avoid dividing by zero.
  const double s = mine.scale > 0 ? mine.scale : 1;
  GdkMonitor* ours = gdk_display_get_monitor_at_point(display_, int((mine.x + mine.w / 2) / s),
                                                      int((mine.y + mine.h / 2) / s));
  return theirs == ours;
}

void X11FullscreenWatch::evaluate() {
  bool fullscreen = false;
  if (active_) {
    const Atom wanted = atom(display_, "_NET_WM_STATE_FULLSCREEN");
    for (unsigned long state : property(display_, active_, "_NET_WM_STATE", XA_ATOM)) {
      if (state == wanted) fullscreen = true;
    }
    if (fullscreen) fullscreen = covers_character_screen(active_);
  }
  if (fullscreen == fullscreen_) return;
  // Stored before the call, so a callback that leads back here compares against the new answer.
  fullscreen_ = fullscreen;
  if (on_change_) on_change_(fullscreen);
}

}  // namespace zuzu::gtk
