#include "core/desktop/autostart_entry.h"

#include "core/security/utf8.h"

namespace zuzu {
namespace {

// Characters that make an Exec argument need quotes, and those that must be escaped inside them.
constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
constexpr std::string_view kEscapedInQuotes = "\"`$\\";

bool has_control(std::string_view text) {
  for (const unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) return true;
  }
  return false;
}

}  // namespace

std::string exec_argument(std::string_view argument) {
  std::string quoted;
  const bool needs_quotes =
      argument.empty() || argument.find_first_of(kReserved) != std::string_view::npos;
  if (needs_quotes) quoted += '"';
  for (const char c : argument) {
    if (needs_quotes && kEscapedInQuotes.find(c) != std::string_view::npos) quoted += '\\';
    quoted += c;
  }
  if (needs_quotes) quoted += '"';
  // The Exec value is itself a string value: its backslashes are escaped once more, and a
  // literal percent sign is "%%".
  std::string value;
  for (const char c : quoted) {
    if (c == '\\') {
      value += "\\\\";
    } else if (c == '%') {
      value += "%%";
    } else {
      value += c;
    }
  }
  return value;
}

std::expected<std::string, std::string> autostart_entry(std::string_view program) {
  if (program.empty() || !utf8::valid(program) || has_control(program)) {
    return std::unexpected(std::string("Zuzu can't start at login from this folder"));
  }
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Zuzu\n"
         "Comment=The korvalle pixel-banana desktop assistant\n"
         "Exec=" +
         exec_argument(program) +
         "\n"
         "Icon=trade.korvalle.zuzu\n"
         "Terminal=false\n"
         "StartupNotify=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

}  // namespace zuzu
