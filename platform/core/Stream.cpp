#include "platform/core/Stream.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <limits>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

[[noreturn]] void failOnDisk(const std::string& what, const std::string& path, int error)
{
    throw DiskError(what + " \"" + path + "\": " + std::strerror(error));
}

}  // namespace

void ignoreFileSizeSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

std::int64_t Stream::remaining() const
{
    return std::max<std::int64_t>(0, size() - position());
}

void Stream::readExact(void* buffer, std::size_t n)
{
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < n) {
        const std::size_t got = read(out + done, n - done);
        if (got == 0)
            throw StreamError("Stream read error");
        done += got;
    }
}

void Stream::writeExact(const void* buffer, std::size_t n)
{
    if (n == 0)
        return;
    if (write(buffer, n) != n)
        throw StreamError("Stream write error");
}

// ---- MemoryStream

std::size_t MemoryStream::read(void* buffer, std::size_t n)
{
    if (position_ >= size() || n == 0)
        return 0;
    const std::size_t available = static_cast<std::size_t>(size() - position_);
    const std::size_t count = std::min(n, available);
    std::memcpy(buffer, data_.data() + position_, count);
    position_ += static_cast<std::int64_t>(count);
    return count;
}

std::size_t MemoryStream::write(const void* buffer, std::size_t n)
{
    if (n == 0)
        return 0;
    const std::size_t end = static_cast<std::size_t>(position_) + n;
    if (end > data_.size()) {
        // A gap between the old end and the position reads as zeros.
        if (static_cast<std::size_t>(position_) > data_.size())
            data_.resize(static_cast<std::size_t>(position_));
        data_.resizeUninitialized(end);
    }
    std::memcpy(data_.data() + position_, buffer, n);
    position_ = static_cast<std::int64_t>(end);
    return n;
}

void MemoryStream::seek(std::int64_t position)
{
    if (position < 0)
        throw StreamError("Invalid stream position");
    position_ = position;
}

void MemoryStream::setSize(std::int64_t size)
{
    if (size < 0)
        throw StreamError("Invalid stream size");
    data_.resize(static_cast<std::size_t>(size));
    position_ = std::min(position_, size);
}

void MemoryStream::clear()
{
    data_.release();
    position_ = 0;
}

// ---- FileStream

FileStream::FileStream(const std::string& path, Mode mode) : path_(path)
{
    const char* how = mode == Mode::Read ? "rb" : mode == Mode::Create ? "w+b" : "r+b";
    file_ = std::fopen(path.c_str(), how);
    if (!file_)
        throw StreamError("Cannot open file \"" + path + "\". " + std::strerror(errno));
}

FileStream::~FileStream()
{
    if (file_)
        std::fclose(file_);
}

std::size_t FileStream::read(void* buffer, std::size_t n)
{
    if (n == 0)
        return 0;
    return std::fread(buffer, 1, n, file_);
}

std::size_t FileStream::write(const void* buffer, std::size_t n)
{
    if (n == 0)
        return 0;
    errno = 0;
    const std::size_t written = std::fwrite(buffer, 1, n, file_);
    if (written != n)
        failOnDisk("Cannot write", path_, errno != 0 ? errno : EIO);
    return written;
}

void FileStream::close()
{
    if (!file_)
        return;
    std::FILE* file = file_;
    file_ = nullptr;
    errno = 0;
    const bool flushed = std::fflush(file) == 0;
    const int flushError = errno;
    const bool closed = std::fclose(file) == 0;
    if (!flushed)
        failOnDisk("Cannot write", path_, flushError != 0 ? flushError : EIO);
    if (!closed)
        failOnDisk("Cannot close", path_, errno != 0 ? errno : EIO);
}

std::int64_t FileStream::position() const
{
    return static_cast<std::int64_t>(ftello(file_));
}

void FileStream::seek(std::int64_t position)
{
    if (position < 0 || fseeko(file_, static_cast<off_t>(position), SEEK_SET) != 0)
        throw StreamError("Invalid stream position");
}

std::int64_t FileStream::size() const
{
    std::fflush(file_);
    struct stat info {};
    if (fstat(fileno(file_), &info) != 0)
        throw StreamError("Cannot read the size of \"" + path_ + "\"");
    return static_cast<std::int64_t>(info.st_size);
}

void FileStream::setSize(std::int64_t size)
{
    if (std::fflush(file_) != 0)
        failOnDisk("Cannot write", path_, errno);
    if (size < 0 || ftruncate(fileno(file_), static_cast<off_t>(size)) != 0)
        throw StreamError("Cannot set the size of \"" + path_ + "\"");
    if (position() > size)
        seek(size);
}

ByteBuffer readWholeFile(const std::string& path)
{
    FileStream file(path, FileStream::Mode::Read);
    const std::int64_t size = file.size();
    if (size < 0 || static_cast<std::uint64_t>(size) > std::numeric_limits<std::size_t>::max() / 2)
        throw StreamError("File too large: \"" + path + "\"");
    ByteBuffer bytes;
    bytes.resizeUninitialized(static_cast<std::size_t>(size));
    file.readExact(bytes.data(), bytes.size());
    return bytes;
}

void writeWholeFile(const std::string& path, std::span<const std::uint8_t> bytes)
{
    FileStream file(path, FileStream::Mode::Create);
    file.writeExact(bytes);
    file.close();
}

}  // namespace platform
