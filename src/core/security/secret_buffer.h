#pragma once
// A buffer for secrets (PINs, keys, tokens, plaintext) that overwrites its bytes with zeros
// before the memory is released. The memory comes from libsodium's guarded allocator: locked in
// RAM so it is never swapped out, left out of core dumps, and fenced by inaccessible pages. It
// never grows in place: append moves to a new allocation and zeroes the old one, so no stale
// copy is left behind; a moved-from buffer hands over its memory and is left empty.
#include <cstddef>
#include <span>
#include <string_view>

namespace zuzu {

class SecretBuffer {
 public:
  SecretBuffer() noexcept = default;
  // `size` zero bytes.
  explicit SecretBuffer(std::size_t size);
  explicit SecretBuffer(std::span<const unsigned char> bytes);
  [[nodiscard]] static SecretBuffer from_text(std::string_view text);

  SecretBuffer(const SecretBuffer& other);
  SecretBuffer& operator=(const SecretBuffer& other);
  SecretBuffer(SecretBuffer&& other) noexcept;
  SecretBuffer& operator=(SecretBuffer&& other) noexcept;
  ~SecretBuffer();

  [[nodiscard]] unsigned char* data() noexcept { return data_; }
  [[nodiscard]] const unsigned char* data() const noexcept { return data_; }
  [[nodiscard]] std::size_t size() const noexcept { return size_; }
  [[nodiscard]] bool empty() const noexcept { return size_ == 0; }
  [[nodiscard]] std::span<unsigned char> bytes() noexcept { return {data_, size_}; }
  [[nodiscard]] std::span<const unsigned char> bytes() const noexcept { return {data_, size_}; }
  // The bytes as text (tokens, base64 keys). The view dies with the buffer.
  [[nodiscard]] std::string_view view() const noexcept {
    return {reinterpret_cast<const char*>(data_), size_};
  }

  // Keeps the first `size` bytes; the rest are zeroed (the allocation stays as it is).
  void truncate(std::size_t size) noexcept;
  // Adds bytes at the end, moving to a larger allocation (doubling) when needed.
  void append(std::span<const unsigned char> bytes);
  // Zeroes and releases the memory.
  void clear() noexcept;

 private:
  unsigned char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace zuzu
