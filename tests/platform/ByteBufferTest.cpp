#include "platform/core/ByteBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

using platform::ByteBuffer;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

std::uint8_t patternAt(std::size_t i)
{
    return static_cast<std::uint8_t>((i * 131) ^ (i >> 13));
}

// Every byte of buffer matches the pattern.
::testing::AssertionResult holdsPattern(const ByteBuffer& buffer, std::size_t size)
{
    if (buffer.size() != size)
        return ::testing::AssertionFailure() << "size " << buffer.size() << " where " << size << " was expected";
    for (std::size_t i = 0; i < size; ++i) {
        if (buffer[i] != patternAt(i))
            return ::testing::AssertionFailure() << "byte " << i << " changed";
    }
    return ::testing::AssertionSuccess();
}

// Appends the pattern in odd-sized pieces, as a download or an inflate fills a buffer.
void appendPattern(ByteBuffer& buffer, std::size_t until)
{
    std::vector<std::uint8_t> piece;
    while (buffer.size() < until) {
        const std::size_t from = buffer.size();
        const std::size_t n = std::min<std::size_t>(until - from, 48611);
        piece.resize(n);
        for (std::size_t i = 0; i < n; ++i)
            piece[i] = patternAt(from + i);
        buffer.append(piece.data(), n);
    }
}

TEST(ByteBufferTest, GrowingPastTheMappedSizeKeepsEveryByte)
{
    // From heap memory into a mapping of its own, then remapped several times over.
    ByteBuffer buffer;
    appendPattern(buffer, 1000);
    ASSERT_TRUE(holdsPattern(buffer, 1000));
    for (const std::size_t size : {std::size_t{1} << 20, std::size_t{3} << 20, std::size_t{40} << 20}) {
        appendPattern(buffer, size + 7);
        ASSERT_TRUE(holdsPattern(buffer, size + 7)) << size;
    }
    if (!kSanitized) {
        // A mapping starts on a page; the heap's own large blocks do not. Without this the path that the
        // release build takes would go untested.
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.data()) % 4096, 0u);
    }

    const std::size_t size = buffer.size();
    buffer.resize(size + (std::size_t{2} << 20));
    EXPECT_EQ(buffer[size], 0);
    EXPECT_EQ(buffer[buffer.size() - 1], 0);
    buffer.resize(size);
    EXPECT_TRUE(holdsPattern(buffer, size));
}

TEST(ByteBufferTest, LargeBuffersCopyMoveAndReleaseTheirMemory)
{
    const std::size_t size = (std::size_t{5} << 20) + 3;
    ByteBuffer large;
    appendPattern(large, size);

    ByteBuffer copy(large);
    EXPECT_TRUE(holdsPattern(copy, size));
    copy[0] ^= 0xFF;
    EXPECT_EQ(large[0], patternAt(0)) << "a copy shares no memory";

    ByteBuffer small;
    small.append("abc", 3);
    small = large;  // a heap block replaced by a mapped one
    EXPECT_TRUE(holdsPattern(small, size));
    small = ByteBuffer(std::vector<std::uint8_t>{1, 2, 3});  // and back
    EXPECT_EQ(small.toVector(), (std::vector<std::uint8_t>{1, 2, 3}));

    ByteBuffer moved(std::move(large));
    EXPECT_TRUE(holdsPattern(moved, size));
    EXPECT_EQ(large.data(), nullptr);
    copy = std::move(moved);  // the mapping moves; the copy's own is given back
    EXPECT_TRUE(holdsPattern(copy, size));

    copy.clear();
    appendPattern(copy, size);  // reuses the mapping it has
    EXPECT_TRUE(holdsPattern(copy, size));
    copy.release();
    EXPECT_EQ(copy.capacity(), 0u);
    appendPattern(copy, std::size_t{2} << 20);
    EXPECT_TRUE(holdsPattern(copy, std::size_t{2} << 20));
}

}  // namespace
