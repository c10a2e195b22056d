#include "platform/gtk/session_signals.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace zuzu::gtk {
namespace {

constexpr const char* kLogin1 = "org.freedesktop.login1";
constexpr const char* kLogin1Path = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";
constexpr const char* kSession = "org.freedesktop.login1.Session";
constexpr const char* kScreenSaver = "org.freedesktop.ScreenSaver";

void unsubscribe(DBusSessionSignals::Service& service) {
  for (guint& id : service.subscriptions) {
    if (id != 0) g_dbus_connection_signal_unsubscribe(service.bus, id);
    id = 0;
  }
  service.owner.clear();
}

guint subscribe(DBusSessionSignals::Service& service, const char* interface, const char* member,
                const char* path, GDBusSignalCallback callback) {
  // Matched on the owner's unique name: a signal from any other peer never reaches us.
  return g_dbus_connection_signal_subscribe(service.bus, service.owner.c_str(), interface, member,
                                            path, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, callback,
                                            &service, nullptr);
}

}  // namespace

void DBusSessionSignals::watch(std::function<void(SessionSignal)> on_signal) {
  on_signal_ = std::move(on_signal);
  g_bus_get(G_BUS_TYPE_SYSTEM, nullptr, on_system_bus, this);
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_session_bus, this);
}

// No bus is not an error: the clock-drift rule still locks after a sleep.
void DBusSessionSignals::on_system_bus(GObject*, GAsyncResult* result, gpointer data) {
  auto* self = static_cast<DBusSessionSignals*>(data);
  GDBusConnection* bus = g_bus_get_finish(result, nullptr);
  if (!bus) return;
  self->login1_.bus = bus;
  g_bus_watch_name_on_connection(bus, kLogin1, G_BUS_NAME_WATCHER_FLAGS_NONE, on_login1, on_gone,
                                 &self->login1_, nullptr);
}

void DBusSessionSignals::on_session_bus(GObject*, GAsyncResult* result, gpointer data) {
  auto* self = static_cast<DBusSessionSignals*>(data);
  GDBusConnection* bus = g_bus_get_finish(result, nullptr);
  if (!bus) return;
  self->screensaver_.bus = bus;
  g_bus_watch_name_on_connection(bus, kScreenSaver, G_BUS_NAME_WATCHER_FLAGS_NONE, on_screensaver,
                                 on_gone, &self->screensaver_, nullptr);
}

void DBusSessionSignals::on_login1(GDBusConnection*, const gchar*, const gchar* owner,
                                   gpointer data) {
  auto& login1 = *static_cast<Service*>(data);
  unsubscribe(login1);
  login1.owner = owner;
  login1.subscriptions[0] = subscribe(login1, kManager, "PrepareForSleep", kLogin1Path, on_signal);
  login1.self->tried_session_id_ = false;
  login1.self->find_session(login1, true);
}

// Our session's object: the one logind files this process under, or else the one the login
// told us about in XDG_SESSION_ID.
void DBusSessionSignals::find_session(Service& login1, bool by_pid) {
  GVariant* args = nullptr;
  const char* method = "GetSessionByPID";
  if (by_pid) {
    args = g_variant_new("(u)", static_cast<guint32>(getpid()));
  } else {
    const char* id = std::getenv("XDG_SESSION_ID");
    if (!id || !*id || !g_utf8_validate(id, -1, nullptr)) return;
    tried_session_id_ = true;
    method = "GetSession";
    args = g_variant_new("(s)", id);
  }
  g_dbus_connection_call(login1.bus, login1.owner.c_str(), kLogin1Path, kManager, method, args,
                         G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
                         on_session_path, &login1);
}

void DBusSessionSignals::on_session_path(GObject* bus, GAsyncResult* result, gpointer data) {
  auto& login1 = *static_cast<Service*>(data);
  GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr);
  if (!answer) {
    if (!login1.self->tried_session_id_ && !login1.owner.empty()) {
      login1.self->find_session(login1, false);
    }
    return;
  }
  const gchar* path = nullptr;
  g_variant_get(answer, "(&o)", &path);
  if (!login1.owner.empty() && login1.subscriptions[1] == 0) {
    login1.subscriptions[1] = subscribe(login1, kSession, "Lock", path, on_signal);
  }
  g_variant_unref(answer);
}

void DBusSessionSignals::on_screensaver(GDBusConnection*, const gchar*, const gchar* owner,
                                        gpointer data) {
  auto& screensaver = *static_cast<Service*>(data);
  unsubscribe(screensaver);
  screensaver.owner = owner;
  screensaver.subscriptions[0] =
      subscribe(screensaver, kScreenSaver, "ActiveChanged", nullptr, on_signal);
}

void DBusSessionSignals::on_gone(GDBusConnection*, const gchar*, gpointer data) {
  unsubscribe(*static_cast<Service*>(data));
}

void DBusSessionSignals::on_signal(GDBusConnection*, const gchar* sender, const gchar*,
                                   const gchar* interface, const gchar* member,
                                   GVariant* parameters, gpointer data) {
  auto& service = *static_cast<Service*>(data);
  // The subscription already names the owner; checked again so a match rule's slack never counts.
  if (service.owner.empty() || !sender || service.owner != sender) return;
  auto* self = service.self;
  if (!self->on_signal_) return;
  const bool has_flag = g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"));
  gboolean flag = FALSE;
  if (has_flag) g_variant_get(parameters, "(b)", &flag);
  if (std::strcmp(member, "Lock") == 0 && std::strcmp(interface, kSession) == 0) {
    self->on_signal_(SessionSignal::screen_locked);
  } else if (std::strcmp(member, "PrepareForSleep") == 0 && has_flag && flag) {
    self->on_signal_(SessionSignal::sleeping);
  } else if (std::strcmp(member, "ActiveChanged") == 0 && has_flag && flag) {
    self->on_signal_(SessionSignal::screen_locked);
  }
}

}  // namespace zuzu::gtk
