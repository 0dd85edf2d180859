#pragma once
// zlib (RFC 1950) inflation with a caller-given cap on the output: exceeding the cap is an error,
// never an allocation of what the data claims.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

#include "platform/core/ByteBuffer.h"

namespace platform {

class Stream;

class ZlibError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The data would inflate to more than its limit allows.
class InflateLimitError : public ZlibError {
public:
    InflateLimitError() : ZlibError("Inflated data exceeds its limit") {}
};

// A limit on inflated bytes that several inflations, possibly on several threads, draw from.
class InflateBudget {
public:
    explicit InflateBudget(std::size_t limit) : limit_(limit) {}
    // Takes up to wanted bytes from what is left; returns how many were granted (0 when none is left).
    std::size_t claim(std::size_t wanted);
    void release(std::size_t bytes) { used_.fetch_sub(bytes, std::memory_order_relaxed); }
    std::size_t used() const { return used_.load(std::memory_order_relaxed); }

private:
    const std::size_t limit_;
    std::atomic<std::size_t> used_{0};
};

// Inflates one complete zlib stream from input, appending to out and drawing every byte appended
// from budget. Throws ZlibError when the data is damaged or ends early, or when the budget runs out;
// out is then as before. Bytes after the stream's end are ignored. Returns the bytes appended.
std::size_t inflateAppend(std::span<const std::uint8_t> input, ByteBuffer& out, InflateBudget& budget);

// Inflates one complete zlib stream from input, appending to out. Throws ZlibError when the data is
// damaged or ends early, or when out would grow beyond maxTotal bytes. Bytes after the stream's end
// are ignored. Returns the number of bytes appended.
std::size_t inflateAppend(std::span<const std::uint8_t> input, ByteBuffer& out, std::size_t maxTotal);

ByteBuffer inflateBuffer(std::span<const std::uint8_t> input, std::size_t maxOut);

// Inflates the start of the zlib stream in input into out, stopping when out is full: a look at a
// header without inflating the whole. Returns the bytes written (fewer when the stream ends first).
// Throws ZlibError when the data is damaged or ends early before that.
std::size_t inflatePrefix(std::span<const std::uint8_t> input, std::span<std::uint8_t> out);

// Inflates the zlib stream held by source (from its start) onto target at the target's position,
// in 2048-byte reads. Throws ZlibError when damaged or when more than maxOut bytes would be written.
void inflateStream(Stream& source, Stream& target, std::size_t maxOut);

// zlib-compresses bytes (used by writers and fixture tools).
std::vector<std::uint8_t> deflateBuffer(std::span<const std::uint8_t> input, int level = 6);

}  // namespace platform
