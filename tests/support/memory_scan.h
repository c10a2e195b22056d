#pragma once
// Reads another process's memory the way a debugger would, through /proc, to check that a secret
// left no copy behind.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace zuzu::testing {

// How often `needle` occurs in the readable, writable memory of process `pid`; nullopt when that
// memory cannot be read here.
inline std::optional<int> occurrences(pid_t pid, const std::string& needle) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  const int mem = ::open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY);
  if (!maps || mem < 0) {
    if (mem >= 0) ::close(mem);
    return std::nullopt;
  }
  // Far more than the program ever uses; larger mappings are reservations (a sanitizer's
  // shadow memory) that hold nothing of the program's.
  constexpr std::uint64_t kLargest = std::uint64_t{1} << 32;
  constexpr std::size_t kChunk = 1 << 20;
  int found = 0;
  bool read_any = false;
  std::string line;
  std::vector<char> chunk(kChunk + needle.size());
  while (std::getline(maps, line)) {
    std::istringstream fields(line);
    std::string range, perms;
    fields >> range >> perms;
    if (perms.size() < 2 || perms[0] != 'r' || perms[1] != 'w') continue;
    const auto dash = range.find('-');
    const std::uint64_t begin = std::stoull(range.substr(0, dash), nullptr, 16);
    const std::uint64_t end = std::stoull(range.substr(dash + 1), nullptr, 16);
    if (end - begin > kLargest) continue;
    // Chunks overlap by the needle's length less one, so no occurrence is cut in two or counted
    // twice.
    for (std::uint64_t at = begin; at < end; at += kChunk) {
      const std::size_t want = static_cast<std::size_t>(
          std::min<std::uint64_t>(kChunk + needle.size() - 1, end - at));
      const ssize_t n = ::pread(mem, chunk.data(), want, static_cast<off_t>(at));
      if (n <= 0) break;
      read_any = true;
      const auto last = chunk.begin() + n;
      for (auto it = std::search(chunk.begin(), last, needle.begin(), needle.end()); it != last;
           it = std::search(it + 1, last, needle.begin(), needle.end())) {
        if (it - chunk.begin() < static_cast<std::ptrdiff_t>(kChunk)) ++found;
      }
    }
  }
  ::close(mem);
  if (!read_any) return std::nullopt;
  return found;
}

}  // namespace zuzu::testing
