/*
 * Inflates zlib streams under a cap on the output, and compresses buffers. Each inflation runs on
 * an Inflater, which owns one z_stream for its scope, and throwInflate turns zlib failure codes
 * into ZlibError. inflateAppend grows the caller's buffer in chunks claimed from an InflateBudget
 * that other inflations may share. On any failure it shrinks the buffer back to its starting size
 * and returns what it claimed. The maxTotal overload and inflateBuffer wrap it with a private
 * budget, inflatePrefix fills a fixed span and stops when it is full, and inflateStream copies
 * between Streams in fixed-size blocks counted against maxOut.
 */
#include "platform/core/Zlib.h"

#include "platform/core/Stream.h"

#include <algorithm>
#include <array>
#include <limits>

#include <zlib.h>

namespace platform {
namespace {

// Size of each block inflateStream reads and writes, and of each input chunk inflatePrefix gives
// to zlib.
constexpr std::size_t kInflateRead = 2048;

// Owns a z_stream set up for inflating with a zlib header.
class Inflater {
public:
    // zs_ is value-initialised, so zalloc, zfree and opaque are null and zlib uses its default
    // allocator; a failed init throws from the constructor, so the destructor never calls
    // inflateEnd on it.
    Inflater()
    {
        if (inflateInit(&zs_) != Z_OK)
            throw ZlibError("zlib initialisation failed");
    }
    ~Inflater() { inflateEnd(&zs_); }
    // A copy would share the zlib state that inflateEnd frees in both destructors.
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
    z_stream* get() { return &zs_; }

private:
    z_stream zs_{};
};

// Z_BUF_ERROR, Z_STREAM_ERROR and every other code not listed fall to the generic text.
[[noreturn]] void throwInflate(int code)
{
    switch (code) {
    case Z_DATA_ERROR: throw ZlibError("zlib data error");
    case Z_MEM_ERROR: throw ZlibError("zlib out of memory");
    case Z_NEED_DICT: throw ZlibError("zlib stream needs a dictionary");
    default: throw ZlibError("zlib error");
    }
}

}  // namespace

// Lock-free: grant the smaller of wanted and what is left, then publish used + granted; if another
// thread changed used_ meanwhile, compare_exchange_weak reloads used and the grant is recomputed.
// min(used, limit_) keeps the subtraction from wrapping. Example: limit 10000, used 9000, wanted
// 4096 grants 1000.
std::size_t InflateBudget::claim(std::size_t wanted)
{
    std::size_t used = used_.load(std::memory_order_relaxed);
    for (;;) {
        const std::size_t granted = std::min(wanted, limit_ - std::min(used, limit_));
        if (granted == 0)
            return 0;
        if (used_.compare_exchange_weak(used, used + granted, std::memory_order_relaxed))
            return granted;
    }
}

// Output is written straight into out past start: used marks the end of the written bytes,
// out.size() the end of the granted room, and claimed the total drawn from the budget. On success
// the unused room is trimmed and given back, so the budget keeps exactly the bytes appended.
std::size_t inflateAppend(std::span<const std::uint8_t> input, ByteBuffer& out, InflateBudget& budget)
{
    const std::size_t start = out.size();
    Inflater inflater;
    z_stream* zs = inflater.get();
    std::size_t offered = 0;  // input bytes handed to zlib so far
    std::size_t used = start;
    std::size_t claimed = 0;  // room beyond start drawn from the budget
    // Puts out back to its old size and returns this call's whole claim before throwing.
    auto fail = [&](const char* what) {
        out.resizeUninitialized(start);
        budget.release(claimed);
        throw ZlibError(what);
    };
    // Room to grow into: a first guess at the output size, then this stream's part doubled.
    auto grow = [&] {
        const std::size_t part = used - start;
        // The first request is three times the input, at least 4096: a 1000-byte input asks 4096,
        // a 10000-byte input 30000. Later requests match what this stream has produced so far, so
        // the room doubles: after 30000 bytes, 30000 more.
        const std::size_t wanted = part == 0 ? std::max<std::size_t>(input.size() * 3, 4096) : std::max<std::size_t>(part, 4096);
        const std::size_t granted = budget.claim(wanted);
        claimed += granted;
        // claimed already includes granted, so releasing it here returns this grant too.
        try {
            out.resizeUninitialized(out.size() + granted);
        } catch (...) {
            out.resizeUninitialized(start);
            budget.release(claimed);
            throw;
        }
        // False when the budget gave nothing; the loop then inflates into the probe.
        return granted > 0;
    };
    grow();
    for (;;) {
        if (zs->avail_in == 0 && offered < input.size()) {
            // avail_in is a uInt, so a longer input is fed in pieces, each given only once zlib
            // has used up the last.
            const std::size_t chunk = std::min<std::size_t>(input.size() - offered, std::numeric_limits<uInt>::max());
            zs->next_in = const_cast<Bytef*>(input.data() + offered);
            zs->avail_in = static_cast<uInt>(chunk);
            offered += chunk;
        }
        // grow may grant 0 here; out then stays full and spent becomes true below.
        if (used == out.size())
            grow();
        // With the budget spent, inflate into a one-byte probe: any byte produced there is too many.
        std::uint8_t probe = 0;
        const bool spent = used == out.size();
        // avail_out is a uInt too, so a very large room is filled over several rounds.
        const std::size_t room = spent ? 1 : std::min<std::size_t>(out.size() - used, std::numeric_limits<uInt>::max());
        zs->next_out = spent ? &probe : out.data() + used;
        zs->avail_out = static_cast<uInt>(room);
        const int rc = inflate(zs, Z_NO_FLUSH);
        const std::size_t produced = room - zs->avail_out;
        // A byte in the probe means the data needs more than the budget. A stream that ends
        // exactly at the limit reports Z_STREAM_END with nothing produced and leaves the loop
        // normally.
        if (spent && produced > 0) {
            out.resizeUninitialized(start);
            budget.release(claimed);
            throw InflateLimitError();
        }
        used += produced;
        if (rc == Z_STREAM_END)
            break;
        // No progress for lack of input or room: go round again while input remains, since the
        // next round feeds more input or claims more room; with the input used up, the stream is
        // cut short.
        if (rc == Z_BUF_ERROR || (rc == Z_OK && produced == 0 && zs->avail_in == 0)) {
            if (zs->avail_in == 0 && offered >= input.size())
                fail("zlib data ends early");
            continue;
        }
        if (rc != Z_OK) {
            out.resizeUninitialized(start);
            budget.release(claimed);
            throwInflate(rc);
        }
    }
    // claimed is never below used - start, because every byte written lay in claimed room.
    out.resizeUninitialized(used);
    budget.release(claimed - (used - start));
    return used - start;
}

// The budget is maxTotal minus what out already holds, so maxTotal caps the buffer's whole size;
// out already over maxTotal is refused at once.
std::size_t inflateAppend(std::span<const std::uint8_t> input, ByteBuffer& out, std::size_t maxTotal)
{
    if (out.size() > maxTotal)
        throw InflateLimitError();
    InflateBudget budget(maxTotal - out.size());
    return inflateAppend(input, out, budget);
}

// Inflates only as much as fits in out; a full out counts as success even mid-stream, and the data
// after that point is never checked.
std::size_t inflatePrefix(std::span<const std::uint8_t> input, std::span<std::uint8_t> out)
{
    Inflater inflater;
    z_stream* zs = inflater.get();
    std::size_t offered = 0;
    zs->next_out = out.data();
    zs->avail_out = static_cast<uInt>(std::min<std::size_t>(out.size(), std::numeric_limits<uInt>::max()));
    const std::size_t room = zs->avail_out;
    while (zs->avail_out > 0) {
        if (zs->avail_in == 0 && offered < input.size()) {
            const std::size_t chunk = std::min<std::size_t>(input.size() - offered, kInflateRead);
            zs->next_in = const_cast<Bytef*>(input.data() + offered);
            zs->avail_in = static_cast<uInt>(chunk);
            offered += chunk;
        }
        const int rc = inflate(zs, Z_NO_FLUSH);
        if (rc == Z_STREAM_END)
            break;
        // A full out ends the loop; otherwise input that is used up means the stream is cut short.
        if (rc == Z_BUF_ERROR || (rc == Z_OK && zs->avail_in == 0 && offered >= input.size())) {
            if (zs->avail_out == 0)
                break;
            if (zs->avail_in == 0 && offered >= input.size())
                throw ZlibError("zlib data ends early");
            continue;
        }
        if (rc != Z_OK)
            throwInflate(rc);
    }
    return room - zs->avail_out;
}

// out starts empty, so maxOut caps the whole result.
ByteBuffer inflateBuffer(std::span<const std::uint8_t> input, std::size_t maxOut)
{
    ByteBuffer out;
    inflateAppend(input, out, maxOut);
    return out;
}

// Always reads from the source's start; each read's input is inflated block by block until a block
// comes back not full, meaning zlib has given all it can from that input. Input after the stream's
// end is ignored.
void inflateStream(Stream& source, Stream& target, std::size_t maxOut)
{
    source.seek(0);
    Inflater inflater;
    z_stream* zs = inflater.get();
    std::array<std::uint8_t, kInflateRead> in{};
    std::array<std::uint8_t, kInflateRead> out{};
    std::size_t written = 0;
    bool ended = false;
    while (!ended) {
        if (zs->avail_in == 0) {
            const std::size_t got = source.read(in.data(), in.size());
            // An empty read before Z_STREAM_END means the stream is cut short.
            if (got == 0)
                throw ZlibError("zlib data ends early");
            zs->next_in = in.data();
            zs->avail_in = static_cast<uInt>(got);
        }
        // Drain all output this input produces before reading more.
        do {
            zs->next_out = out.data();
            zs->avail_out = static_cast<uInt>(out.size());
            const int rc = inflate(zs, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
                throwInflate(rc);
            const std::size_t produced = out.size() - zs->avail_out;
            // Compared as maxOut - written so the sum cannot overflow; the block that crosses the
            // limit is not written, but earlier blocks are already on target.
            if (produced > maxOut - written)
                throw InflateLimitError();
            target.writeExact(out.data(), produced);
            written += produced;
            if (rc == Z_STREAM_END)
                ended = true;
        } while (!ended && zs->avail_out == 0);
    }
}

// compressBound is the largest output compress2 can make, so one call suffices; bound then holds
// the real size and out is trimmed to it.
std::vector<std::uint8_t> deflateBuffer(std::span<const std::uint8_t> input, int level)
{
    uLongf bound = compressBound(static_cast<uLong>(input.size()));
    std::vector<std::uint8_t> out(bound);
    if (compress2(out.data(), &bound, input.data(), static_cast<uLong>(input.size()), level) != Z_OK)
        throw ZlibError("zlib compression failed");
    out.resize(bound);
    return out;
}

}  // namespace platform
