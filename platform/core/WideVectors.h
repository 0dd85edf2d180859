#pragma once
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
