#include "core/base/free_heap.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zuzu {

// Only glibc keeps freed pages inside its arenas until asked; the Windows heap decommits free
// pages of its own accord.
void return_free_heap() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace zuzu
