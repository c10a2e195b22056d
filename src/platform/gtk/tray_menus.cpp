#include "platform/gtk/tray_menus.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib/gstdio.h>
#include <libayatana-appindicator/app-indicator.h>
#include <unistd.h>

#include <cstring>
#include <optional>

#include "platform/gtk/main_window.h"
#include "platform/gtk/ui_thread.h"
#include "platform/gtk/wayland_backend.h"

namespace zuzu::gtk {
namespace {

constexpr const char* kIdKey = "zuzu-menu-id";
constexpr const char* kGreyedKey = "zuzu-menu-greyed";

// When the quick menu last popped up (monotonic microseconds).
gint64 quick_menu_shown_at = 0;

// On a layer surface the quick menu pops up while the right button that asked for it is still
// held, and the menu's grab hands it that button's release: outside any item, GTK would close
// the menu it has just opened. A release that ends a click, as quick as a click, is that one.
bool opened_by_this_release(const GdkEventButton* event) {
  constexpr gint64 kClickMicros = 500'000;
  return on_layer_shell() && event->button == 3 &&
         g_get_monotonic_time() - quick_menu_shown_at < kClickMicros;
}

bool greyed(GtkWidget* item) {
  return item && g_object_get_data(G_OBJECT(item), kGreyedKey) != nullptr;
}

struct Accelerator {
  guint key;
  GdkModifierType mods;
};

// "CmdOrCtrl+L" and the like; anything not understood leaves the item without a label.
std::optional<Accelerator> parse_accelerator(const std::string& text) {
  if (text.empty()) return std::nullopt;
  GdkModifierType mods{};
  std::string rest = text;
  for (;;) {
    const auto plus = rest.find('+');
    if (plus == std::string::npos || plus + 1 == rest.size()) break;
    const std::string mod = rest.substr(0, plus);
    if (mod == "CmdOrCtrl" || mod == "CommandOrControl" || mod == "Ctrl" || mod == "Control") {
      mods = GdkModifierType(mods | GDK_CONTROL_MASK);
    } else if (mod == "Shift") {
      mods = GdkModifierType(mods | GDK_SHIFT_MASK);
    } else if (mod == "Alt") {
      mods = GdkModifierType(mods | GDK_MOD1_MASK);
    } else {
      return std::nullopt;
    }
    rest = rest.substr(plus + 1);
  }
  guint key = 0;
  if (rest.size() == 1 && g_ascii_isalnum(rest[0])) {
    key = gdk_unicode_to_keyval(static_cast<guint32>(g_ascii_tolower(rest[0])));
  } else {
    key = gdk_keyval_from_name(rest.c_str());
  }
  if (key == 0 || key == GDK_KEY_VoidSymbol) return std::nullopt;
  return Accelerator{key, mods};
}

std::string icon_dir() {
  return std::string(g_get_user_runtime_dir()) + "/trade.korvalle.zuzu";
}

}  // namespace

TrayMenus::TrayMenus(MainWindow& window) : window_(window) {}

GtkAccelGroup* TrayMenus::labels_group() {
  if (!accel_labels_) accel_labels_ = gtk_accel_group_new();
  return accel_labels_;
}

TrayMenus::~TrayMenus() {
  if (quick_menu_) gtk_widget_destroy(quick_menu_);
  if (indicator_) g_object_unref(indicator_);
  if (accel_labels_) g_object_unref(accel_labels_);
  if (!icon_path_.empty()) g_unlink(icon_path_.c_str());
}

GtkWidget* TrayMenus::build_menu(const std::vector<MenuItem>& items,
                                 std::map<std::string, GtkWidget*>* ids, bool keep_places) {
  GtkWidget* menu = gtk_menu_new();
  labels_group();
  for (const auto& item : items) {
    GtkWidget* widget;
    if (item.id.empty()) {
      widget = gtk_separator_menu_item_new();
    } else {
      widget = gtk_menu_item_new_with_label(item.text.c_str());
      if (auto accel = parse_accelerator(item.accelerator)) {
        GtkWidget* label = gtk_bin_get_child(GTK_BIN(widget));
        if (GTK_IS_ACCEL_LABEL(label)) {
          gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), accel->key, accel->mods);
        }
        // The tray's menu travels over D-Bus, which carries an item's accelerator only when it
        // sits in an accelerator group. The group is never attached to a window, so it stays a
        // label: no shortcut is registered anywhere.
        gtk_widget_add_accelerator(widget, "activate", accel_labels_, accel->key, accel->mods,
                                   GTK_ACCEL_VISIBLE);
      }
      if (!item.enabled && keep_places) {
        // GTK's arrow keys pass over an insensitive item, so the item stays sensitive and only
        // its label is drawn greyed; a screen reader hears that it is unavailable. (Themes give
        // a menu's labels the item's colour whatever the label's own state: the opacity greys.)
        GtkWidget* label = gtk_bin_get_child(GTK_BIN(widget));
        gtk_widget_set_sensitive(label, FALSE);
        gtk_widget_set_opacity(label, 0.5);
        g_object_set_data(G_OBJECT(widget), kGreyedKey, GINT_TO_POINTER(1));
        atk_object_set_description(gtk_widget_get_accessible(widget), "unavailable");
      } else {
        gtk_widget_set_sensitive(widget, item.enabled);
      }
      g_object_set_data_full(G_OBJECT(widget), kIdKey, g_strdup(item.id.c_str()), g_free);
      g_signal_connect(widget, "activate", G_CALLBACK(on_activate), this);
      if (ids) (*ids)[item.id] = widget;
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), widget);
  }
  gtk_widget_show_all(menu);
  return menu;
}

void TrayMenus::on_activate(GtkMenuItem* item, gpointer self) {
  auto* me = static_cast<TrayMenus*>(self);
  if (greyed(GTK_WIDGET(item))) return;
  const auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), kIdKey));
  if (id && me->on_choice) me->on_choice(id);
}

// Return or Space on a greyed item: the menu stays open, as for any item that cannot act.
gboolean TrayMenus::on_activate_current(GtkMenuShell* menu, gboolean, gpointer) {
  if (greyed(gtk_menu_shell_get_selected_item(menu))) {
    g_signal_stop_emission_by_name(menu, "activate-current");
  }
  return FALSE;
}

// A click on a greyed item, likewise.
gboolean TrayMenus::on_button_release(GtkWidget*, GdkEventButton* event, gpointer) {
  GtkWidget* widget = gtk_get_event_widget(reinterpret_cast<GdkEvent*>(event));
  while (widget && !GTK_IS_MENU_ITEM(widget)) widget = gtk_widget_get_parent(widget);
  if (!widget && opened_by_this_release(event)) return TRUE;
  return greyed(widget) ? TRUE : FALSE;
}

void TrayMenus::set_tray(const std::vector<MenuItem>& items) {
  call_on_ui([this, items] {
    tray_items_.clear();
    tray_menu_ = build_menu(items, &tray_items_);
    if (!indicator_) {
      indicator_ = app_indicator_new("zuzu", "zuzu", APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
      app_indicator_set_title(indicator_, "Zuzu");
    }
    app_indicator_set_menu(indicator_, GTK_MENU(tray_menu_));
    app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
  });
}

void TrayMenus::set_tray_text(const std::string& id, const std::string& text) {
  post_to_ui([this, id, text] {
    auto it = tray_items_.find(id);
    if (it != tray_items_.end()) gtk_menu_item_set_label(GTK_MENU_ITEM(it->second), text.c_str());
  });
}

void TrayMenus::set_tray_icon(const Image& icon) {
  call_on_ui([this, &icon] {
    if (!indicator_ || icon.width <= 0 || icon.height <= 0) return;
    // The indicator takes icons by name from a theme folder, so the image goes to a PNG in the
    // user's private runtime folder.
    const std::string dir = icon_dir();
    if (g_mkdir_with_parents(dir.c_str(), 0700) != 0) return;
    const std::string name = "zuzu-tray-" + std::to_string(getpid());
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                 icon.width, icon.height, icon.width * 4,
                                                 nullptr, nullptr);
    const std::string path = dir + "/" + name + ".png";
    GError* error = nullptr;
    const bool saved = gdk_pixbuf_save(pixbuf, path.c_str(), "png", &error, nullptr);
    g_object_unref(pixbuf);
    if (!saved) {
      g_clear_error(&error);
      return;
    }
    icon_path_ = path;
    app_indicator_set_icon_theme_path(indicator_, dir.c_str());
    app_indicator_set_icon_full(indicator_, name.c_str(), "Zuzu");
  });
}

void TrayMenus::popup_quick_menu(const std::vector<MenuItem>& items) {
  call_on_ui([this, &items] {
    // The previous menu has done its work by now; a new one reflects the state of this moment.
    if (quick_menu_) gtk_widget_destroy(quick_menu_);
    // Every item keeps its place among the arrow keys' stops, greyed or not: the same keys
    // reach the same item whatever the lock or the clipboard greyed this time.
    quick_menu_ = build_menu(items, nullptr, true);
    g_signal_connect(quick_menu_, "activate-current", G_CALLBACK(on_activate_current), nullptr);
    g_signal_connect(quick_menu_, "button-release-event", G_CALLBACK(on_button_release), nullptr);
    quick_menu_shown_at = g_get_monotonic_time();
    GtkWidget* top = GTK_WIDGET(window_.gtk_window());
    gtk_menu_attach_to_widget(GTK_MENU(quick_menu_), top, nullptr);
    GdkWindow* gdk_window = gtk_widget_get_window(top);
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(top));
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!gdk_window || !pointer) return;
    // The page asks by message, not from a GTK event, and popping up at the pointer needs a
    // triggering button press: make one at the pointer's place.
    int root_x = 0, root_y = 0, x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &root_x, &root_y);
    gdk_window_get_device_position(gdk_window, pointer, &x, &y, nullptr);
    GdkEvent* event = gdk_event_new(GDK_BUTTON_PRESS);
    event->button.window = GDK_WINDOW(g_object_ref(gdk_window));
    event->button.send_event = TRUE;
    event->button.time = GDK_CURRENT_TIME;
    event->button.x = x;
    event->button.y = y;
    event->button.x_root = root_x;
    event->button.y_root = root_y;
    event->button.button = 3;
    gdk_event_set_device(event, pointer);
    gtk_menu_popup_at_pointer(GTK_MENU(quick_menu_), event);
    gdk_event_free(event);
  });
}

}  // namespace zuzu::gtk
