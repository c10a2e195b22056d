#include "platform/gtk/login_start.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/desktop/autostart_entry.h"

namespace zuzu::gtk {
namespace {

constexpr std::string_view kFailed = "Zuzu can't start at login: ";
constexpr std::string_view kDeleted = " (deleted)";

}  // namespace

std::string running_program() {
  std::error_code ec;
  std::string path = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  if (ec || path.empty()) return "zuzu";
  // A package upgrade replaces the binary under the running process; the new one has the name.
  if (path.ends_with(kDeleted)) {
    std::string replaced = path.substr(0, path.size() - kDeleted.size());
    if (std::filesystem::exists(replaced, ec)) return replaced;
  }
  return path;
}

XdgLoginStart::XdgLoginStart()
    : dir_(std::string(g_get_user_config_dir()) + "/autostart"),
      path_(dir_ + "/" + std::string(kAutostartFile)) {}

bool XdgLoginStart::enabled() {
  // The file alone is not the answer: the desktop's own settings switch an entry off inside it.
  gchar* text = nullptr;
  gsize size = 0;
  if (!g_file_get_contents(path_.c_str(), &text, &size, nullptr)) return false;
  const bool starts = autostart_entry_starts(std::string_view(text, size));
  g_free(text);
  return starts;
}

std::expected<void, std::string> XdgLoginStart::set_enabled(bool on) {
  if (!on) {
    if (g_unlink(path_.c_str()) != 0 && errno != ENOENT) {
      return std::unexpected(std::string(kFailed) + std::strerror(errno));
    }
    return {};
  }
  auto entry = autostart_entry(running_program());
  if (!entry) return std::unexpected(entry.error());
  if (g_mkdir_with_parents(dir_.c_str(), 0700) != 0) {
    return std::unexpected(std::string(kFailed) + std::strerror(errno));
  }
  // Written to a temporary file and renamed over the entry: a crash leaves the old entry or the
  // new one, never half of one.
  GError* error = nullptr;
  const bool written = g_file_set_contents_full(
      path_.c_str(), entry->data(), static_cast<gssize>(entry->size()),
      GFileSetContentsFlags(G_FILE_SET_CONTENTS_CONSISTENT | G_FILE_SET_CONTENTS_DURABLE), 0644,
      &error);
  if (!written) {
    std::string message = std::string(kFailed) + (error ? error->message : "unknown error");
    g_clear_error(&error);
    return std::unexpected(message);
  }
  return {};
}

}  // namespace zuzu::gtk
