#pragma once
// The bytes the process holds on the heap right now, from the allocator itself: the sanitizer's when the
// build runs under AddressSanitizer, glibc's otherwise. Differences between two readings show what a
// piece of code kept.

#include <cstddef>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define AMBER_HEAP_FROM_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define AMBER_HEAP_FROM_SANITIZER 1
#endif

#if defined(AMBER_HEAP_FROM_SANITIZER)
// Declared by the sanitizer's allocator interface, which not every compiler ships as a header.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace testsupport {

inline std::size_t heapBytesInUse()
{
#if defined(AMBER_HEAP_FROM_SANITIZER)
    return __sanitizer_get_current_allocated_bytes();
#else
    // Large blocks are mapped on their own and counted apart from the arenas.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

}  // namespace testsupport
