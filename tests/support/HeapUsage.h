#pragma once
// The bytes the process holds on the heap right now, from the allocator itself: the sanitizer's when the
// build runs under AddressSanitizer, glibc's otherwise. Differences between two readings show what a
// piece of code kept.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <thread>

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
    // Small blocks come from the arenas, large ones are mapped on their own.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

// The most the heap held above its level at the start while this lives, sampled from a thread of its
// own every few dozen microseconds: a structure that builds up and stays while a call runs is seen.
class HeapPeak {
public:
    HeapPeak()
        : start_(heapBytesInUse()), peak_(start_), sampler_([this] {
              while (!done_.load(std::memory_order_relaxed)) {
                  sample();
                  std::this_thread::sleep_for(std::chrono::microseconds(50));
              }
          })
    {
    }
    ~HeapPeak() { stop(); }
    HeapPeak(const HeapPeak&) = delete;
    HeapPeak& operator=(const HeapPeak&) = delete;

    // Stops sampling; the peak above the start, in bytes.
    std::size_t stop()
    {
        done_ = true;
        if (sampler_.joinable())
            sampler_.join();
        sample();
        return peak_.load() > start_ ? peak_.load() - start_ : 0;
    }

private:
    void sample()
    {
        const std::size_t now = heapBytesInUse();
        std::size_t seen = peak_.load();
        while (now > seen && !peak_.compare_exchange_weak(seen, now)) {
        }
    }

    std::size_t start_;
    std::atomic<std::size_t> peak_;
    std::atomic<bool> done_{false};
    std::thread sampler_;
};

}  // namespace testsupport
