#include "platform/gtk/desktop_services.h"

#include <libnotify/notify.h>
#include <sodium.h>

#include <cstdio>
#include <cstring>
#include <future>
#include <memory>
#include <string_view>
#include <thread>

#include "platform/gtk/main_window.h"
#include "platform/gtk/ui_thread.h"

namespace zuzu::gtk {
namespace {

constexpr int kOkResponse = GTK_RESPONSE_ACCEPT;

GtkWidget* make_dialog(GtkWindow* parent, const std::string& title, const std::string& message,
                       const std::string& ok_label, const std::string& cancel_label) {
  GtkWidget* dialog = gtk_message_dialog_new(
      parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  gtk_dialog_add_buttons(GTK_DIALOG(dialog), cancel_label.c_str(), GTK_RESPONSE_CANCEL,
                         ok_label.c_str(), kOkResponse, nullptr);
  // These dialogs move money: Enter, or a key press meant for another window, must never
  // consent, so the default is the declining button and it holds the focus.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  if (GtkWidget* cancel =
          gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL)) {
    gtk_widget_grab_focus(cancel);
  }
  return dialog;
}

using Answer = std::shared_ptr<std::promise<bool>>;

// How long an answered dialog waits for its window to take the focus back before it goes anyway.
constexpr guint kHandbackMs = 500;

// An answered dialog kept on screen until the window it was raised for has the focus again. It
// holds a reference to both windows: a dialog closed from its title bar is destroyed by GTK
// right after its answer, while the handback still has to end.
struct Handback {
  GtkWidget* dialog;
  GtkWidget* parent;
  gulong focus_handler = 0;
  guint timer = 0;
};

void end_handback(Handback* h) {
  if (h->focus_handler) g_signal_handler_disconnect(h->parent, h->focus_handler);
  if (h->timer) g_source_remove(h->timer);
  gtk_widget_destroy(h->dialog);  // nothing more when it is destroyed already
  g_object_unref(h->dialog);
  g_object_unref(h->parent);
  delete h;
}

gboolean on_parent_focused(GtkWidget*, GdkEvent*, gpointer data) {
  end_handback(static_cast<Handback*>(data));
  return FALSE;
}

gboolean on_handback_timeout(gpointer data) {
  auto* h = static_cast<Handback*>(data);
  h->timer = 0;  // this source ends with the answer below
  end_handback(h);
  return G_SOURCE_REMOVE;
}

void on_response(GtkDialog* dialog, int response, gpointer data) {
  if (g_object_get_data(G_OBJECT(dialog), "zuzu-answered")) return;
  g_object_set_data(G_OBJECT(dialog), "zuzu-answered", GINT_TO_POINTER(1));
  // Closing the dialog any other way (Escape, the window's close) declines.
  try {
    (*static_cast<Answer*>(data))->set_value(response == kOkResponse);
  } catch (const std::future_error&) {  // answered already
  }
  // The dialog took the focus from the window it was raised for: give it back, so her panel is
  // still the one typed into (and closes when another window is picked). Not every window
  // manager does that itself: openbox passes it on to some other window, as hers stays out of
  // the taskbar, and does so whenever the focused window goes. So the dialog, no longer modal
  // (a window manager focuses a window's modal dialog instead of the window), stays until the
  // window has the focus again, and only then goes.
  GtkWindow* parent = gtk_window_get_transient_for(GTK_WINDOW(dialog));
  if (!parent || !gtk_widget_get_visible(GTK_WIDGET(parent)) || gtk_window_has_toplevel_focus(parent)) {
    gtk_widget_destroy(GTK_WIDGET(dialog));
    return;
  }
  gtk_widget_set_sensitive(GTK_WIDGET(dialog), FALSE);
  gtk_window_set_modal(GTK_WINDOW(dialog), FALSE);
  auto* h = new Handback{GTK_WIDGET(g_object_ref(dialog)), GTK_WIDGET(g_object_ref(parent))};
  h->focus_handler = g_signal_connect(parent, "focus-in-event", G_CALLBACK(on_parent_focused), h);
  h->timer = g_timeout_add(kHandbackMs, on_handback_timeout, h);
  gtk_window_present(parent);
}

void free_answer(gpointer data, GClosure*) { delete static_cast<Answer*>(data); }

}  // namespace

bool MessageDialogs::confirm(const std::string& title, const std::string& message,
                             const std::string& ok_label, const std::string& cancel_label) {
  GtkWindow* parent = window_.gtk_window();
  if (on_ui_thread()) {
    // Not the intended path (dialogs come from workers), but answer rather than deadlock.
    GtkWidget* dialog = make_dialog(parent, title, message, ok_label, cancel_label);
    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    return response == kOkResponse;
  }
  auto answer = std::make_shared<std::promise<bool>>();
  auto result = answer->get_future();
  post_to_ui([=] {
    GtkWidget* dialog = make_dialog(parent, title, message, ok_label, cancel_label);
    g_signal_connect_data(dialog, "response", G_CALLBACK(on_response),
                          new std::shared_ptr<std::promise<bool>>(answer), free_answer,
                          GConnectFlags(0));
    gtk_widget_show_all(dialog);
    gtk_window_present(GTK_WINDOW(dialog));
  });
  return result.get();
}

DesktopNotifier::DesktopNotifier() { notify_init("Zuzu"); }

void DesktopNotifier::notify(const std::string& title, const std::string& body) {
  try {
    std::thread([title, body] {
      NotifyNotification* n = notify_notification_new(title.c_str(), body.c_str(), "zuzu");
      notify_notification_set_app_name(n, "Zuzu");
      GError* error = nullptr;
      notify_notification_show(n, &error);  // a failed notification is not worth more than this
      g_clear_error(&error);
      g_object_unref(n);
    }).detach();
  } catch (...) {
  }
}

namespace {

// Password managers (KeePassXC, KDE's own, some browsers) offer this target beside the text of
// a password they copy, with the value "secret"; we leave such contents unread.
bool marked_secret(GtkClipboard* clipboard) {
  GdkAtom hint = gdk_atom_intern_static_string("x-kde-passwordManagerHint");
  if (!gtk_clipboard_wait_is_target_available(clipboard, hint)) return false;
  GtkSelectionData* data = gtk_clipboard_wait_for_contents(clipboard, hint);
  // Offered but unreadable: treat it as marked, the safe side.
  if (!data) return true;
  gint length = 0;
  const guchar* bytes = gtk_selection_data_get_data_with_length(data, &length);
  const bool secret = !bytes || length < 0 ||
                      std::string_view(reinterpret_cast<const char*>(bytes),
                                       static_cast<std::size_t>(length)) == "secret";
  gtk_selection_data_free(data);
  return secret;
}

}  // namespace

std::optional<SecretBuffer> GtkClipboardReader::read_text() {
  return call_on_ui([]() -> std::optional<SecretBuffer> {
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    if (marked_secret(clipboard)) return std::nullopt;
    gchar* text = gtk_clipboard_wait_for_text(clipboard);
    if (!text) return std::nullopt;
    const std::size_t size = std::strlen(text);
    SecretBuffer copy = SecretBuffer::from_text(std::string_view(text, size));
    sodium_memzero(text, size);
    g_free(text);
    return copy;
  });
}

MonitorList GdkMonitors::list() {
  return call_on_ui([] {
    MonitorList list;
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return list;
    const int count = gdk_display_get_n_monitors(display);
    for (int i = 0; i < count; ++i) {
      GdkMonitor* monitor = gdk_display_get_monitor(display, i);
      if (!monitor) continue;
      GdkRectangle frame{}, work{};
      gdk_monitor_get_geometry(monitor, &frame);
      gdk_monitor_get_workarea(monitor, &work);
      const double scale = gdk_monitor_get_scale_factor(monitor);
      // GDK reports logical pixels; the records are built from physical ones and the factor.
      auto physical = [scale](const GdkRectangle& r) {
        return Rect{r.x * scale, r.y * scale, r.width * scale, r.height * scale};
      };
      Monitor m;
      if (const char* model = gdk_monitor_get_model(monitor)) m.name = model;
      m.scale = scale;
      m.frame = physical(frame);
      m.work = physical(work);
      if (gdk_monitor_is_primary(monitor)) list.primary_origin = std::pair(m.frame.x, m.frame.y);
      list.monitors.push_back(std::move(m));
    }
    return list;
  });
}

void StdoutConsole::write_line(const std::string& line) {
  std::lock_guard lock(mutex_);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace zuzu::gtk
