#pragma once
// The Linux shell's smaller services: modal dialogs, notifications, the clipboard, the monitor
// list and standard output.
#include <gtk/gtk.h>

#include <mutex>

#include "core/base/platform.h"

namespace zuzu::gtk {

class MainWindow;

// A GtkMessageDialog with two custom buttons, shown on the UI thread while the calling worker
// waits for the answer.
class MessageDialogs final : public Dialogs {
 public:
  explicit MessageDialogs(MainWindow& window) : window_(window) {}
  bool confirm(const std::string& title, const std::string& message, const std::string& ok_label,
               const std::string& cancel_label) override;

 private:
  MainWindow& window_;
};

// libnotify. Showing a notification is a D-Bus round trip that can stall for as long as the
// notification daemon does, so it never runs on the caller's thread.
class DesktopNotifier final : public Notifier {
 public:
  DesktopNotifier();
  void notify(const std::string& title, const std::string& body) override;
};

// The CLIPBOARD selection, read on the UI thread.
class GtkClipboardReader final : public Clipboard {
 public:
  [[nodiscard]] std::optional<SecretBuffer> read_text() override;
};

class GdkMonitors final : public Monitors {
 public:
  [[nodiscard]] MonitorList list() override;
};

class StdoutConsole final : public Console {
 public:
  void write_line(const std::string& line) override;

 private:
  std::mutex mutex_;
};

}  // namespace zuzu::gtk
