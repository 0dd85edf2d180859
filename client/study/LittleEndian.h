#pragma once
// Whole numbers stored little-endian in the lesson files, read from bytes the caller has checked are
// there.

#include <cstddef>
#include <cstdint>

namespace client::study {

template <typename T>
T littleEndian(const std::uint8_t* bytes)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        value |= std::uint64_t{bytes[i]} << (8 * i);
    return static_cast<T>(value);
}

}  // namespace client::study
