#include "records/BasicClass.h"

#include <algorithm>
#include <array>

namespace records {
namespace {

template <typename T>
T readLittleEndian(platform::Stream& stream)
{
    std::array<std::uint8_t, sizeof(T)> bytes{};
    stream.readExact(bytes.data(), bytes.size());
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        value |= std::uint64_t{bytes[i]} << (8 * i);
    return static_cast<T>(value);
}

}  // namespace

std::uint32_t ReadStreamCardinal(platform::Stream& stream)
{
    return readLittleEndian<std::uint32_t>(stream);
}

std::int32_t ReadStreamInt(platform::Stream& stream)
{
    return static_cast<std::int32_t>(readLittleEndian<std::uint32_t>(stream));
}

std::int64_t ReadStreamInt64(platform::Stream& stream)
{
    return static_cast<std::int64_t>(readLittleEndian<std::uint64_t>(stream));
}

void WriteStreamInt(platform::Stream& stream, std::int32_t value)
{
    const auto v = static_cast<std::uint32_t>(value);
    const std::array<std::uint8_t, 4> bytes{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                            static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    stream.writeExact(bytes.data(), bytes.size());
}

std::int64_t CopyStreamBlock(platform::Stream& source, platform::Stream& target)
{
    const std::int64_t length = ReadStreamInt64(source);
    if (length <= 0)
        return 0;
    std::vector<std::uint8_t> buffer(kStreamCopyPiece);
    std::int64_t remaining = length;
    std::int64_t copied = 0;
    while (remaining > 0) {
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(remaining, kStreamCopyPiece));
        const std::size_t got = source.read(buffer.data(), want);
        if (got == 0)
            break;
        target.writeExact(buffer.data(), got);
        remaining -= static_cast<std::int64_t>(got);
        copied += static_cast<std::int64_t>(got);
    }
    return copied;
}

}  // namespace records
