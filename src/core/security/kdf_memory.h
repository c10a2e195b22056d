#pragma once
// Where Argon2 keeps its working memory (64 MiB for a new vault's key).
#include <cstddef>
#include <cstdint>

namespace zuzu::crypto {

// Pages straight from the system, on Linux asked to be huge: the memory-hard passes touch
// every block of it in an order nobody can predict, and with 4 KiB pages most of that time goes
// to page faults and missed translations. Sets `*memory` to null when nothing could be mapped.
// The library wipes the blocks before it hands them back.
int kdf_allocate(std::uint8_t** memory, std::size_t size);
void kdf_release(std::uint8_t* memory, std::size_t size);

}  // namespace zuzu::crypto
