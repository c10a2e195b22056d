#pragma once
// A credential store in a map, with writes that can be made to fail per entry.
#include <map>
#include <optional>
#include <set>
#include <string>

#include "core/base/platform.h"

namespace zuzu::sectest {

class MemoryStore final : public CredentialStore {
 public:
  StoreRead read(std::string_view entry) override {
    if (unavailable) return std::unexpected(std::string("no keyring"));
    const auto it = entries.find(std::string(entry));
    if (it == entries.end()) return std::nullopt;
    return it->second;
  }
  std::expected<void, std::string> write(std::string_view entry, std::string_view text) override {
    if (failing.contains(std::string(entry)))
      return std::unexpected(std::string("keychain: denied"));
    entries[std::string(entry)] = std::string(text);
    ++writes;
    return {};
  }
  void remove(std::string_view entry) override { entries.erase(std::string(entry)); }

  [[nodiscard]] bool has(const std::string& entry) const { return entries.contains(entry); }

  std::map<std::string, std::string> entries;
  std::set<std::string> failing;  // entries whose writes fail
  int writes = 0;
  bool unavailable = false;  // every read fails as a store that cannot be reached
};

}  // namespace zuzu::sectest
