#pragma once
#include <cstdint>

// Loops over long runs of bytes, written so that the compiler checks many bytes at once, also get a
// version for the wider vector instructions of newer x86-64 processors, chosen when the program loads.
// Code written for AVX-512 with the byte compress (VBMI2) runs only where byteCompressRuns says so.

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define PLATFORM_WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#define PLATFORM_BYTE_COMPRESS 1
#else
#define PLATFORM_WIDE_VECTORS
#endif

namespace platform {

// Of each run of set bits, the first and every second one after it: the leads of a run of bytes that
// are each a lead or a second byte, or the backslashes of a run that escape the byte after them. Adding
// a run's first bit to the run carries through it and clears it, so the runs that start on an even bit
// are told from those that start on an odd one, all at once.
constexpr std::uint64_t everySecondOfRuns(std::uint64_t runs)
{
    constexpr std::uint64_t kEven = 0x5555555555555555ull;
    const std::uint64_t starts = runs & ~(runs << 1);
    const std::uint64_t inEvenRuns = runs & ~(runs + (starts & kEven));
    return (inEvenRuns & kEven) | (runs & ~inEvenRuns & ~kEven);
}
static_assert(everySecondOfRuns(0b0111'0110) == 0b0101'0010);
static_assert(everySecondOfRuns(0xC000000000000000ull) == 0x4000000000000000ull);
static_assert(everySecondOfRuns(0x8000000000000001ull) == 0x8000000000000001ull);

// Whether the processor has AVX-512 (F, BW, VL) with VBMI's byte permutes and VBMI2's byte compress; asked
// once.
inline bool byteCompressRuns()
{
#ifdef PLATFORM_BYTE_COMPRESS
    static const bool runs = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
               __builtin_cpu_supports("avx512vbmi2");
    }();
    return runs;
#else
    return false;
#endif
}

}  // namespace platform
