#include <gtest/gtest.h>

#include "platform/core/Stream.h"
#include "platform/core/Zlib.h"

namespace {

using platform::ZlibError;

std::vector<std::uint8_t> bytesOf(const std::string& s)
{
    return {s.begin(), s.end()};
}

std::vector<std::uint8_t> sample(std::size_t n)
{
    std::vector<std::uint8_t> out(n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<std::uint8_t>((i * 7919) >> 5);
    return out;
}

TEST(Zlib, RoundTripsAndIgnoresBytesAfterTheStream)
{
    for (std::size_t n : {0u, 1u, 2048u, 2049u, 100000u}) {
        const auto plain = sample(n);
        auto packed = platform::deflateBuffer(plain);
        EXPECT_EQ(platform::inflateBuffer(packed, n).toVector(), plain) << n;
        packed.push_back(0xAB);
        EXPECT_EQ(platform::inflateBuffer(packed, n).toVector(), plain) << n;
    }
}

TEST(Zlib, OutputBeyondTheCapIsAnError)
{
    const auto plain = sample(10000);
    const auto packed = platform::deflateBuffer(plain);
    EXPECT_EQ(platform::inflateBuffer(packed, 10000).size(), 10000u);
    EXPECT_THROW(platform::inflateBuffer(packed, 9999), ZlibError);
    EXPECT_THROW(platform::inflateBuffer(packed, 0), ZlibError);

    // The cap covers what the output vector already holds.
    platform::ByteBuffer out;
    out.resize(5);
    EXPECT_THROW(platform::inflateAppend(packed, out, 10004), ZlibError);
    EXPECT_EQ(out.size(), 5u);
    EXPECT_EQ(platform::inflateAppend(packed, out, 10005), 10000u);
}

TEST(Zlib, DamagedOrTruncatedDataIsAnError)
{
    const auto packed = platform::deflateBuffer(sample(5000));
    auto badAdler = packed;
    badAdler.back() ^= 1;
    auto badHeader = packed;
    badHeader[0] = 0x12;
    const std::vector<std::uint8_t> truncated(packed.begin(), packed.end() - 5);
    for (const auto& bad : {badAdler, badHeader, truncated, std::vector<std::uint8_t>{}, bytesOf("not zlib")})
        EXPECT_THROW(platform::inflateBuffer(bad, 1 << 20), ZlibError);
}

TEST(Zlib, InflatesStreamToStreamFromTheSourceStart)
{
    const auto plain = sample(9000);
    platform::MemoryStream source(platform::deflateBuffer(plain));
    source.seek(3);
    platform::MemoryStream target(std::string("xy"));
    target.seek(2);
    platform::inflateStream(source, target, 9000);
    ASSERT_EQ(target.size(), 9002);
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), target.data() + 2));

    platform::MemoryStream capped;
    EXPECT_THROW(platform::inflateStream(source, capped, 8999), ZlibError);
    platform::MemoryStream garbage(std::string("garbage"));
    EXPECT_THROW(platform::inflateStream(garbage, capped, 100), ZlibError);
}

}  // namespace
