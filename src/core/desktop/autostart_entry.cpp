#include "core/desktop/autostart_entry.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>

#include "core/security/utf8.h"

namespace zuzu {
namespace {

constexpr const char* kCannotStartHere = "Zuzu can't start at login from this folder";

// Characters that make an Exec argument need quotes, and those that must be escaped inside them.
constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
constexpr std::string_view kEscapedInQuotes = "\"`$\\";

bool has_control(std::string_view text) {
  for (const unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) return true;
  }
  return false;
}

std::string_view trim(std::string_view text) {
  constexpr std::string_view kBlank = " \t\r";
  const auto first = text.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

bool spelled_as(std::string_view value, std::initializer_list<std::string_view> words) {
  for (const std::string_view word : words) {
    if (value.size() == word.size() &&
        std::equal(value.begin(), value.end(), word.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == b;
        })) {
      return true;
    }
  }
  return false;
}

// GLib's booleans and systemd's, together.
bool says_true(std::string_view value) {
  return spelled_as(value, {"1", "true", "yes", "y", "t", "on"});
}
bool says_false(std::string_view value) {
  return spelled_as(value, {"0", "false", "no", "n", "f", "off"});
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
  if (program.empty() || !utf8::valid(program) || has_control(program) ||
      program.find_first_of("%\\") != std::string_view::npos) {
    return std::unexpected(std::string(kCannotStartHere));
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

bool autostart_entry_starts(std::string_view text) {
  bool in_entry = false;
  bool has_exec = false;  // neither GLib nor systemd starts an entry without one
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      in_entry = line == "[Desktop Entry]";
      continue;
    }
    const auto equals = line.find('=');
    if (!in_entry || equals == std::string_view::npos) continue;
    const std::string_view key = trim(line.substr(0, equals));
    const std::string_view value = trim(line.substr(equals + 1));
    // Only a plain "not hidden" and "enabled" count: systemd skips the whole file over a Hidden
    // it cannot read, and GLib reads "yes" as no boolean at all. A key given twice counts with
    // every value; ticking the box writes the entry afresh anyway.
    if (key == "Hidden" && !says_false(value)) return false;
    if (key == "X-GNOME-Autostart-enabled" && !says_true(value)) return false;
    if (key == "Exec" && !value.empty()) has_exec = true;
  }
  return has_exec;
}

}  // namespace zuzu
