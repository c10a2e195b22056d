#include "core/security/kdf_memory.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#endif

namespace zuzu::crypto {

#ifdef _WIN32

// Large pages need a privilege ordinary users lack, so Windows gets plain committed pages.
int kdf_allocate(std::uint8_t** memory, std::size_t size) {
  *memory = static_cast<std::uint8_t*>(VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  return *memory ? 0 : -1;
}

void kdf_release(std::uint8_t* memory, std::size_t) { VirtualFree(memory, 0, MEM_RELEASE); }

#else

int kdf_allocate(std::uint8_t** memory, std::size_t size) {
  void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) {
    *memory = nullptr;
    return -1;
  }
#ifdef MADV_HUGEPAGE
  // Only advice: where huge pages are off or none are free, the small ones still work.
  madvise(mapped, size, MADV_HUGEPAGE);
#endif
  *memory = static_cast<std::uint8_t*>(mapped);
  return 0;
}

void kdf_release(std::uint8_t* memory, std::size_t size) { munmap(memory, size); }

#endif

}  // namespace zuzu::crypto
