#include <gtest/gtest.h>

#include "platform/core/Stream.h"
#include "tests/support/TempDir.h"

namespace {

using platform::FileStream;
using platform::MemoryStream;
using platform::StreamError;

TEST(MemoryStream, ReadReturnsWhatIsLeftAndZeroAtTheEnd)
{
    MemoryStream stream(std::string("abcdef"));
    char buffer[8] = {};
    EXPECT_EQ(stream.read(buffer, 4), 4u);
    EXPECT_EQ(stream.read(buffer, 4), 2u);
    EXPECT_EQ(std::string(buffer, 2), "ef");
    EXPECT_EQ(stream.read(buffer, 4), 0u);
    EXPECT_EQ(stream.position(), 6);
}

TEST(MemoryStream, ReadExactThrowsOnAShortRead)
{
    MemoryStream stream(std::string("abc"));
    char buffer[4];
    EXPECT_THROW(stream.readExact(buffer, 4), StreamError);
}

TEST(MemoryStream, WritePastTheEndFillsTheGapWithZeros)
{
    MemoryStream stream(std::string("ab"));
    stream.seek(4);
    stream.writeExact(std::string("z"));
    EXPECT_EQ(stream.toString(), std::string("ab\0\0z", 5));
    stream.seek(1);
    stream.writeExact(std::string("XY"));
    EXPECT_EQ(stream.toString(), std::string("aXY\0z", 5));
    stream.setSize(2);
    EXPECT_EQ(stream.position(), 2);
    EXPECT_EQ(stream.toString(), "aX");
    EXPECT_THROW(stream.seek(-1), StreamError);
}

TEST(FileStream, WritesReadsAndResizesAFile)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("data.bin");
    {
        FileStream out(path, FileStream::Mode::Create);
        out.writeExact(std::string("hello world"));
        EXPECT_EQ(out.size(), 11);
        out.setSize(5);
        EXPECT_EQ(out.position(), 5);
    }
    FileStream in(path, FileStream::Mode::Read);
    EXPECT_EQ(in.size(), 5);
    char buffer[16];
    EXPECT_EQ(in.read(buffer, sizeof buffer), 5u);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    in.seek(1);
    in.readExact(buffer, 2);
    EXPECT_EQ(std::string(buffer, 2), "el");
    EXPECT_THROW(in.readExact(buffer, 3), StreamError);
    EXPECT_THROW(FileStream(dir.file("missing"), FileStream::Mode::Read), StreamError);
    const auto whole = platform::readWholeFile(path);
    EXPECT_EQ(whole.toString(), "hello");
}

TEST(FileStream, AFullDiskIsADiskErrorAtTheWriteOrAtTheClose)
{
    // /dev/full takes every write into the buffer and refuses it when it reaches the device.
    const std::string small = "a record of a few bytes";
    EXPECT_THROW(platform::writeWholeFile("/dev/full", {reinterpret_cast<const std::uint8_t*>(small.data()), small.size()}),
                 platform::DiskError);
    FileStream buffered("/dev/full", FileStream::Mode::ReadWrite);
    buffered.writeExact(small);
    EXPECT_THROW(buffered.close(), platform::DiskError);
    FileStream large("/dev/full", FileStream::Mode::ReadWrite);
    EXPECT_THROW(large.writeExact(std::string(1 << 20, 'x')), platform::DiskError);
}

}  // namespace
