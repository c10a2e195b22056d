/*
 * Shows the character in a drawing area over the page and connects it to her stage. Pointer events
 * and two GLib timers, a repeating tick and a one-shot wait, call into the stage; the surface
 * methods store the picture and its offset, which the next draw paints. Pointer handlers leave the
 * stage alone until start() supplies it. A button release first arms the one-shot wait, which
 * rearms itself while the stage reports something due.
 */
#include "platform/gtk/character_layer.h"

#include <algorithm>
#include <cmath>

#include "core/character/animator.h"
#include "core/character/glow.h"
#include "platform/gtk/cairo_picture.h"

namespace zuzu::gtk {
namespace {

character::Button button_of(guint button) {
  switch (button) {
    case GDK_BUTTON_PRIMARY:
      return character::Button::primary;
    case GDK_BUTTON_SECONDARY:
      return character::Button::secondary;
    default:
      return character::Button::other;
  }
}

}  // namespace

CharacterLayer::CharacterLayer(MainWindow& window) : window_(window) {
  area_ = gtk_drawing_area_new();
  // A reference of our own keeps the widget valid until the destructor, even if the overlay is
  // destroyed first.
  g_object_ref_sink(area_);
  gtk_widget_set_size_request(area_, character::kBoxWidth, character::kBoxHeight);
  // Aligned to the start on both axes, the area can use its margins as coordinates, which place()
  // relies on.
  gtk_widget_set_halign(area_, GTK_ALIGN_START);
  gtk_widget_set_valign(area_, GTK_ALIGN_START);
  gtk_widget_add_events(area_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                   GDK_POINTER_MOTION_MASK | GDK_ENTER_NOTIFY_MASK |
                                   GDK_LEAVE_NOTIFY_MASK);
  g_signal_connect(area_, "draw", G_CALLBACK(on_draw), this);
  g_signal_connect(area_, "button-press-event", G_CALLBACK(on_press), this);
  g_signal_connect(area_, "button-release-event", G_CALLBACK(on_release), this);
  g_signal_connect(area_, "motion-notify-event", G_CALLBACK(on_motion), this);
  g_signal_connect(area_, "enter-notify-event", G_CALLBACK(on_crossing), this);
  g_signal_connect(area_, "leave-notify-event", G_CALLBACK(on_crossing), this);
  gtk_overlay_add_overlay(window.overlay(), area_);
  gtk_widget_show(area_);
}

CharacterLayer::~CharacterLayer() {
  // The timers and the signal handlers hold a raw pointer to this object, so all of them must be
  // gone before it is.
  if (tick_) g_source_remove(tick_);
  if (due_) g_source_remove(due_);
  if (picture_) cairo_surface_destroy(picture_);
  g_signal_handlers_disconnect_by_data(area_, this);
  g_object_unref(area_);
}

void CharacterLayer::start(CharacterStage& stage) {
  stage_ = &stage;
  // This first tick runs before the timer exists, so a pace() call made during it only records the
  // step count, and the timer then starts at that interval.
  stage.tick();
  if (!tick_) tick_ = g_timeout_add(static_cast<guint>(character::kTickMs * steps_), on_tick, this);
}

gboolean CharacterLayer::on_tick(gpointer self) {
  auto* me = static_cast<CharacterLayer*>(self);
  // Remember the id before the tick: pace() called from inside it removes this source and puts
  // another id in tick_.
  const guint running = me->tick_;
  me->stage_->tick();
  // a new pace armed a timer of its own meanwhile
  return me->tick_ == running ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

void CharacterLayer::pace(int steps) {
  // Counts below 1 are ignored; a count of 3 ticks once every 3 * kTickMs.
  if (steps < 1 || steps == steps_) return;
  steps_ = steps;
  if (!tick_) return;  // start() arms it
  g_source_remove(tick_);
  tick_ = g_timeout_add(static_cast<guint>(character::kTickMs * steps), on_tick, this);
}

void CharacterLayer::present(const Image& picture, int left, int top) {
  if (picture_) cairo_surface_destroy(picture_);
  picture_ = to_cairo(picture);
  left_ = left;
  top_ = top;
  gtk_widget_queue_draw(area_);
}

void CharacterLayer::shift(int left, int top) {
  if (left == left_ && top == top_) return;
  left_ = left;
  top_ = top;
  gtk_widget_queue_draw(area_);
}

void CharacterLayer::place(const Rect& logical) {
  // Clamping before rounding keeps the cast to int in range. Only the position is used, as the
  // constructor fixed the size.
  const int x = static_cast<int>(std::lround(std::clamp(logical.x, -1e6, 1e6)));
  const int y = static_cast<int>(std::lround(std::clamp(logical.y, -1e6, 1e6)));
  if (gtk_widget_get_margin_start(area_) == x && gtk_widget_get_margin_top(area_) == y) return;
  gtk_widget_set_margin_start(area_, x);
  gtk_widget_set_margin_top(area_, y);
}

void CharacterLayer::show() { gtk_widget_show(area_); }

void CharacterLayer::hide() { gtk_widget_hide(area_); }

int CharacterLayer::scale() const { return gtk_widget_get_scale_factor(area_); }

gboolean CharacterLayer::on_draw(GtkWidget*, cairo_t* cr, gpointer data) {
  auto* self = static_cast<CharacterLayer*>(data);
  if (!self->picture_) return FALSE;
  // the picture is in device pixels: one of them per surface pixel, never smoothed
  const double scale = self->scale();
  // Set at each draw because the scale factor can change. With scale 2, a left_ of 6 is painted at
  // logical 3, which is device pixel 6 again.
  cairo_surface_set_device_scale(self->picture_, scale, scale);
  cairo_set_source_surface(cr, self->picture_, self->left_ / scale, self->top_ / scale);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  return FALSE;
}

gboolean CharacterLayer::on_press(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<CharacterLayer*>(data);
  // the second and third presses of a double click come as presses of their own too
  if (event->type != GDK_BUTTON_PRESS || !self->stage_) return TRUE;
  if (event->button == GDK_BUTTON_PRIMARY) {
    self->set_cursor("grabbing");
    int x = 0, y = 0;
    // The main window gets the press in its toplevel's coordinates; the stage gets screen
    // coordinates, which keep their meaning when the box moves under the pointer.
    gtk_widget_translate_coordinates(self->area_, gtk_widget_get_toplevel(self->area_),
                                     static_cast<int>(event->x), static_cast<int>(event->y), &x, &y);
    self->window_.note_press(std::pair<double, double>(x, y));
  }
  self->stage_->press(button_of(event->button), event->x_root, event->y_root);
  return TRUE;
}

gboolean CharacterLayer::on_release(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<CharacterLayer*>(data);
  if (!self->stage_) return TRUE;
  self->set_cursor("grab");
  if (event->button == GDK_BUTTON_PRIMARY) self->window_.note_press(std::nullopt);
  self->stage_->release(button_of(event->button));
  // The stage's waiting time is read after it has handled the release, since that may change what
  // is due.
  self->wait_for_due();
  return TRUE;
}

gboolean CharacterLayer::on_motion(GtkWidget*, GdkEventMotion* event, gpointer data) {
  auto* self = static_cast<CharacterLayer*>(data);
  if (!self->stage_) return TRUE;
  if (!(event->state & GDK_BUTTON1_MASK)) return TRUE;
  self->stage_->move(event->x_root, event->y_root);
  return TRUE;
}

gboolean CharacterLayer::on_crossing(GtkWidget*, GdkEventCrossing* event, gpointer data) {
  auto* self = static_cast<CharacterLayer*>(data);
  // crossings into and out of her own child windows are not the pointer leaving her
  if (event->detail == GDK_NOTIFY_INFERIOR) return FALSE;
  if (event->type == GDK_ENTER_NOTIFY) self->set_cursor("grab");
  if (self->stage_) self->stage_->hover(event->type == GDK_ENTER_NOTIFY);
  return FALSE;
}

void CharacterLayer::wait_for_due() {
  if (due_) g_source_remove(due_);
  due_ = 0;
  const auto in = stage_->due_in();
  // The extra millisecond keeps the timer from firing just before the due moment: 250 becomes 251.
  // No value means no timer.
  if (in) due_ = g_timeout_add(static_cast<guint>(*in + 1), on_due, this);
}

gboolean CharacterLayer::on_due(gpointer data) {
  auto* self = static_cast<CharacterLayer*>(data);
  // This source ends on return, so its id is cleared before wait_for_due() could try to remove it.
  self->due_ = 0;
  self->stage_->due();
  self->wait_for_due();
  return G_SOURCE_REMOVE;
}

void CharacterLayer::set_cursor(const char* name) {
  GdkWindow* window = gtk_widget_get_window(area_);
  if (!window) return;
  GdkCursor* cursor = gdk_cursor_new_from_name(gdk_window_get_display(window), name);
  gdk_window_set_cursor(window, cursor);
  if (cursor) g_object_unref(cursor);
}

}  // namespace zuzu::gtk
