#include <gtest/gtest.h>

#include "records/BasicClass.h"

namespace {

using platform::MemoryStream;
using namespace records;

// A source that hands out at most `limit` bytes per read and records the size of every write made
// to it as a target.
class PieceStream final : public platform::Stream {
public:
    std::size_t read(void* buffer, std::size_t n) override { return inner.read(buffer, n); }
    std::size_t write(const void* buffer, std::size_t n) override
    {
        writes.push_back(n);
        return inner.write(buffer, n);
    }
    std::int64_t position() const override { return inner.position(); }
    void seek(std::int64_t p) override { inner.seek(p); }
    std::int64_t size() const override { return inner.size(); }
    void setSize(std::int64_t s) override { inner.setSize(s); }

    MemoryStream inner;
    std::vector<std::size_t> writes;
};

MemoryStream blockSource(std::int64_t declared, std::size_t present)
{
    MemoryStream s;
    for (int i = 0; i < 8; ++i) {
        const auto byte = static_cast<std::uint8_t>(static_cast<std::uint64_t>(declared) >> (8 * i));
        s.writeExact(&byte, 1);
    }
    std::vector<std::uint8_t> payload(present);
    for (std::size_t i = 0; i < present; ++i)
        payload[i] = static_cast<std::uint8_t>(i * 31);
    s.writeExact(payload);
    s.seek(0);
    return s;
}

TEST(StreamRoutines, ReadSignedAndUnsignedLittleEndian)
{
    MemoryStream s(std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0x78, 0x56, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF,
                                             0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(ReadStreamCardinal(s), 4294967295u);
    s.seek(0);
    EXPECT_EQ(ReadStreamInt(s), -1);
    EXPECT_EQ(ReadStreamInt(s), 0x12345678);
    EXPECT_EQ(ReadStreamInt64(s), -2);
    EXPECT_EQ(s.position(), 16);
    s.seek(13);
    EXPECT_THROW(ReadStreamInt(s), platform::StreamError);
    s.seek(9);
    EXPECT_THROW(ReadStreamInt64(s), platform::StreamError);

    MemoryStream out;
    WriteStreamInt(out, -2);
    WriteStreamInt(out, 0x01020304);
    EXPECT_EQ(out.toString(), std::string("\xFE\xFF\xFF\xFF\x04\x03\x02\x01", 8));
}

TEST(StreamRoutines, CopyStreamBlockCopiesInPiecesAndStopsAtTheSourceEnd)
{
    struct Case {
        std::int64_t declared;
        std::size_t present;
        std::int64_t copied;
        std::vector<std::size_t> pieces;
    };
    const Case cases[] = {
        {0, 10, 0, {}},
        {-5, 10, 0, {}},
        {20480, 20480, 20480, {20480}},
        {20481, 20481, 20481, {20480, 1}},
        {100, 40, 40, {40}},  // the source ends inside the block
        {3, 10, 3, {3}},
    };
    for (const auto& c : cases) {
        MemoryStream source = blockSource(c.declared, c.present);
        PieceStream target;
        EXPECT_EQ(CopyStreamBlock(source, target), c.copied) << c.declared;
        EXPECT_EQ(target.writes, c.pieces) << c.declared;
        EXPECT_EQ(source.position(), 8 + c.copied) << c.declared;
        EXPECT_TRUE(std::equal(target.inner.data(), target.inner.data() + c.copied, source.data() + 8));
    }
}

TEST(SendOut, UnassignedEventReceivesNothingAndTheReplyComesBack)
{
    TSendOut unassigned;
    EXPECT_EQ(sendOut(unassigned, "6"), "6");
    TSendOut answering = [](std::string& msg) {
        if (msg == "6")
            msg = "OK 12";
    };
    EXPECT_EQ(sendOut(answering, "6"), "OK 12");
}

}  // namespace
