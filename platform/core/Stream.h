#pragma once
// Position-based byte streams: the in-memory and on-disk streams that records, packages and lessons
// read and write. read() may return fewer bytes than asked; readExact()/writeExact() throw StreamError.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/ByteBuffer.h"

namespace platform {

class StreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The disk refused what was asked of a file: it is full, read-only, past a file-size limit, or the file
// cannot be made, written, flushed or closed. Callers tell the user this apart from a network failure.
class DiskError : public StreamError {
public:
    using StreamError::StreamError;
};

// Makes a file-size limit (ulimit -f) fail the write that passes it with EFBIG, a DiskError, instead of
// killing the program with SIGXFSZ. Programs that write files call it once at start-up.
void ignoreFileSizeSignal();

class Stream {
public:
    virtual ~Stream() = default;

    // Reads up to n bytes at the position; returns how many were read (0 at the end).
    virtual std::size_t read(void* buffer, std::size_t n) = 0;
    // Writes n bytes at the position; returns how many were written.
    virtual std::size_t write(const void* buffer, std::size_t n) = 0;
    virtual std::int64_t position() const = 0;
    // Moves the position; a position past the end is allowed (a later write fills the gap with zeros).
    virtual void seek(std::int64_t position) = 0;
    virtual std::int64_t size() const = 0;
    virtual void setSize(std::int64_t size) = 0;

    std::int64_t remaining() const;
    void readExact(void* buffer, std::size_t n);
    void writeExact(const void* buffer, std::size_t n);
    void writeExact(std::span<const std::uint8_t> bytes) { writeExact(bytes.data(), bytes.size()); }
    void writeExact(const std::string& bytes) { writeExact(bytes.data(), bytes.size()); }
};

class MemoryStream final : public Stream {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::span<const std::uint8_t> bytes) : data_(bytes) {}
    explicit MemoryStream(const std::vector<std::uint8_t>& bytes) : data_(bytes) {}
    explicit MemoryStream(ByteBuffer bytes) : data_(std::move(bytes)) {}
    explicit MemoryStream(const std::string& bytes)
        : data_({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}) {}

    std::size_t read(void* buffer, std::size_t n) override;
    std::size_t write(const void* buffer, std::size_t n) override;
    std::int64_t position() const override { return position_; }
    void seek(std::int64_t position) override;
    std::int64_t size() const override { return static_cast<std::int64_t>(data_.size()); }
    void setSize(std::int64_t size) override;

    // Empties the stream and moves the position to 0.
    void clear();
    const std::uint8_t* data() const { return data_.data(); }
    std::span<const std::uint8_t> bytes() const { return data_.span(); }
    std::string toString() const { return data_.toString(); }
    // Direct access to the storage for bulk producers (the position is not moved).
    ByteBuffer& storage() { return data_; }
    const ByteBuffer& storage() const { return data_; }

private:
    ByteBuffer data_;
    std::int64_t position_ = 0;
};

class FileStream final : public Stream {
public:
    enum class Mode { Read, Create, ReadWrite };

    // Opens path; Create truncates or creates it. Throws StreamError when the file cannot be opened.
    FileStream(const std::string& path, Mode mode);
    // Closes the file without a word about the outcome: a writer calls close() to learn it.
    ~FileStream() override;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    std::size_t read(void* buffer, std::size_t n) override;
    // Throws DiskError when the disk takes fewer than n bytes.
    std::size_t write(const void* buffer, std::size_t n) override;
    std::int64_t position() const override;
    void seek(std::int64_t position) override;
    std::int64_t size() const override;
    void setSize(std::int64_t size) override;

    // Flushes what is buffered and closes the file; throws DiskError when either fails (a full disk may
    // only show here). The stream is unusable afterwards.
    void close();

    const std::string& path() const { return path_; }

private:
    std::FILE* file_ = nullptr;
    std::string path_;
};

// Reads the whole file into memory; throws StreamError when it cannot be read.
ByteBuffer readWholeFile(const std::string& path);
// Writes bytes as the whole content of path; throws StreamError on failure (DiskError when the disk
// refuses a write, the flush or the close).
void writeWholeFile(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace platform
