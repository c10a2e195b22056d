#include "platform/gtk/secret_store.h"

#include <libsecret/secret.h>
#include <sodium.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace zuzu::gtk {
namespace {

const SecretSchema kSchema = {
    "trade.korvalle.zuzu",
    SECRET_SCHEMA_NONE,
    {{"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
    0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

// A keyring that wants to show a prompt can block a call for ever: give up after a while.
constexpr auto kCallLimit = std::chrono::seconds(15);

template <typename Call>
auto with_time_limit(Call call) {
  GCancellable* cancellable = g_cancellable_new();
  std::mutex mutex;
  std::condition_variable done_cv;
  bool done = false;
  std::thread timer([&] {
    std::unique_lock lock(mutex);
    if (!done_cv.wait_for(lock, kCallLimit, [&] { return done; })) g_cancellable_cancel(cancellable);
  });
  auto result = call(cancellable);
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  done_cv.notify_all();
  timer.join();
  g_object_unref(cancellable);
  return result;
}

// No bus, or nothing on it that serves secrets.
bool unreachable(const GError* error) {
  return error->domain == G_SPAWN_ERROR ||
         (error->domain == G_DBUS_ERROR && (error->code == G_DBUS_ERROR_SERVICE_UNKNOWN ||
                                            error->code == G_DBUS_ERROR_NAME_HAS_NO_OWNER ||
                                            error->code == G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND ||
                                            error->code == G_DBUS_ERROR_NO_SERVER ||
                                            error->code == G_DBUS_ERROR_FILE_NOT_FOUND)) ||
         (error->domain == G_IO_ERROR && error->code == G_IO_ERROR_NOT_FOUND);
}

}  // namespace

StoreRead SecretStore::read(std::string_view entry) {
  const std::string account(entry);
  return with_time_limit([&](GCancellable* cancellable) -> StoreRead {
    GError* error = nullptr;
    gchar* value = secret_password_lookup_sync(&kSchema, cancellable, &error, "account",
                                               account.c_str(), nullptr);
    // An error (no service, a refused unlock, our time limit) says nothing about the entry.
    if (error) {
      std::string message = error->message ? error->message : "keychain unavailable";
      g_error_free(error);
      if (value) secret_password_free(value);
      return std::unexpected(std::move(message));
    }
    if (!value) return std::optional<std::string>();
    std::string text(value);
    secret_password_free(value);  // wipes the library's copy
    return text;
  });
}

std::expected<void, std::string> SecretStore::write(std::string_view entry,
                                                    std::string_view text) {
  const std::string account(entry);
  const std::string label = "Zuzu " + account;
  std::string value(text);
  auto result = with_time_limit([&](GCancellable* cancellable) -> std::expected<void, std::string> {
    GError* error = nullptr;
    const gboolean ok =
        secret_password_store_sync(&kSchema, SECRET_COLLECTION_DEFAULT, label.c_str(),
                                   value.c_str(), cancellable, &error, "account", account.c_str(),
                                   nullptr);
    if (ok) return {};
    std::string message = "keychain unavailable";
    if (error && !unreachable(error)) message = std::string("keychain: ") + error->message;
    if (error) g_error_free(error);
    return std::unexpected(message);
  });
  sodium_memzero(value.data(), value.size());
  return result;
}

void SecretStore::remove(std::string_view entry) {
  const std::string account(entry);
  with_time_limit([&](GCancellable* cancellable) {
    GError* error = nullptr;
    secret_password_clear_sync(&kSchema, cancellable, &error, "account", account.c_str(), nullptr);
    if (error) g_error_free(error);
    return 0;
  });
}

}  // namespace zuzu::gtk
