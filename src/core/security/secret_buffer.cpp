#include "core/security/secret_buffer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

#include <sodium.h>

#include "core/security/sodium_ready.h"

namespace zuzu {

namespace {

unsigned char* allocate(std::size_t size) {
  if (size == 0) return nullptr;
  crypto::ensure_sodium();
  auto* data = static_cast<unsigned char*>(sodium_malloc(size));
  if (!data) throw std::bad_alloc();
  // The allocator fills new memory with a marker byte; a fresh buffer reads as zeros.
  std::memset(data, 0, size);
  return data;
}

}  // namespace

SecretBuffer::SecretBuffer(std::size_t size)
    : data_(allocate(size)), size_(size), capacity_(size) {}

SecretBuffer::SecretBuffer(std::span<const unsigned char> bytes) : SecretBuffer(bytes.size()) {
  if (!bytes.empty()) std::memcpy(data_, bytes.data(), bytes.size());
}

SecretBuffer SecretBuffer::from_text(std::string_view text) {
  return SecretBuffer(std::span(reinterpret_cast<const unsigned char*>(text.data()), text.size()));
}

SecretBuffer::SecretBuffer(const SecretBuffer& other) : SecretBuffer(other.bytes()) {}

SecretBuffer& SecretBuffer::operator=(const SecretBuffer& other) {
  if (this != &other) {
    SecretBuffer copy(other);
    *this = std::move(copy);
  }
  return *this;
}

SecretBuffer::SecretBuffer(SecretBuffer&& other) noexcept
    : data_(other.data_), size_(other.size_), capacity_(other.capacity_) {
  other.data_ = nullptr;
  other.size_ = 0;
  other.capacity_ = 0;
}

SecretBuffer& SecretBuffer::operator=(SecretBuffer&& other) noexcept {
  if (this != &other) {
    clear();
    data_ = other.data_;
    size_ = other.size_;
    capacity_ = other.capacity_;
    other.data_ = nullptr;
    other.size_ = 0;
    other.capacity_ = 0;
  }
  return *this;
}

SecretBuffer::~SecretBuffer() {
  clear();
}

void SecretBuffer::truncate(std::size_t size) noexcept {
  if (size >= size_) return;
  sodium_memzero(data_ + size, size_ - size);
  size_ = size;
}

void SecretBuffer::append(std::span<const unsigned char> bytes) {
  if (bytes.empty()) return;
  if (size_ + bytes.size() > capacity_) {
    SecretBuffer bigger(std::max(size_ + bytes.size(), capacity_ * 2));
    if (size_) std::memcpy(bigger.data_, data_, size_);
    bigger.size_ = size_;
    *this = std::move(bigger);  // zeroes and frees the old allocation
  }
  std::memcpy(data_ + size_, bytes.data(), bytes.size());
  size_ += bytes.size();
}

void SecretBuffer::clear() noexcept {
  if (data_ != nullptr) {
    sodium_memzero(data_, capacity_);
    sodium_free(data_);  // zeroes again, unlocks and unmaps
  }
  data_ = nullptr;
  size_ = 0;
  capacity_ = 0;
}

}  // namespace zuzu
