#pragma once
// A JSON value for answers that carry a secret (the device token of a link answer). Every text
// in it, and every text the parser builds on the way (its token buffer included), lives in
// memory that is zeroed before it is freed.
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <sodium.h>

namespace zuzu {

template <typename T>
struct ZeroingAllocator {
  using value_type = T;
  ZeroingAllocator() noexcept = default;
  template <typename U>
  ZeroingAllocator(const ZeroingAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return std::allocator<T>().allocate(n); }
  void deallocate(T* p, std::size_t n) noexcept {
    sodium_memzero(p, n * sizeof(T));
    std::allocator<T>().deallocate(p, n);
  }
  template <typename U>
  bool operator==(const ZeroingAllocator<U>&) const noexcept {
    return true;
  }
};

using secret_string = std::basic_string<char, std::char_traits<char>, ZeroingAllocator<char>>;
using secret_json = nlohmann::basic_json<std::map, std::vector, secret_string>;

}  // namespace zuzu
