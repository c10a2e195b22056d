#pragma once
// The session's lock and sleep signals over D-Bus: logind's session `Lock` and manager
// `PrepareForSleep` on the system bus, and the screen saver's `ActiveChanged` on the session bus
// where a desktop offers it.
#include <gio/gio.h>

#include <functional>
#include <string>

#include "core/base/platform.h"

namespace zuzu::gtk {

class DBusSessionSignals final : public SessionSignals {
 public:
  DBusSessionSignals() = default;
  DBusSessionSignals(const DBusSessionSignals&) = delete;
  DBusSessionSignals& operator=(const DBusSessionSignals&) = delete;
  // Call on the UI thread: the signals arrive there.
  void watch(std::function<void(SessionSignal)> on_signal) override;

  // One watched service: its bus, its name's current owner and the subscriptions made for it.
  struct Service {
    DBusSessionSignals* self = nullptr;
    GDBusConnection* bus = nullptr;
    std::string owner;  // unique name; empty while nobody owns the name
    guint subscriptions[2] = {0, 0};
  };

 private:
  static void on_system_bus(GObject*, GAsyncResult* result, gpointer self);
  static void on_session_bus(GObject*, GAsyncResult* result, gpointer self);
  static void on_login1(GDBusConnection*, const gchar*, const gchar* owner, gpointer service);
  static void on_screensaver(GDBusConnection*, const gchar*, const gchar* owner, gpointer service);
  static void on_gone(GDBusConnection*, const gchar*, gpointer service);
  static void on_session_path(GObject*, GAsyncResult* result, gpointer service);
  static void on_signal(GDBusConnection*, const gchar* sender, const gchar* path,
                        const gchar* interface, const gchar* member, GVariant* parameters,
                        gpointer service);
  void find_session(Service& login1, bool by_pid);

  std::function<void(SessionSignal)> on_signal_;
  Service login1_{this, nullptr, {}, {0, 0}};
  Service screensaver_{this, nullptr, {}, {0, 0}};
  bool tried_session_id_ = false;
};

}  // namespace zuzu::gtk
