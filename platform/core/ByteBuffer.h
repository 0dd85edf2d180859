#pragma once
// A growable byte buffer without zero-filling on growth. Large buffers grow in place where the system
// allows (no copying) and use huge pages, so loading tens of megabytes costs little beyond the bytes.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform {

class ByteBuffer {
public:
    ByteBuffer() = default;
    explicit ByteBuffer(std::span<const std::uint8_t> bytes);
    ~ByteBuffer();
    ByteBuffer(const ByteBuffer& other);
    ByteBuffer& operator=(const ByteBuffer& other);
    ByteBuffer(ByteBuffer&& other) noexcept;
    ByteBuffer& operator=(ByteBuffer&& other) noexcept;

    std::uint8_t* data() { return data_; }
    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    bool empty() const { return size_ == 0; }
    const std::uint8_t* begin() const { return data_; }
    const std::uint8_t* end() const { return data_ + size_; }
    std::uint8_t& operator[](std::size_t i) { return data_[i]; }
    const std::uint8_t& operator[](std::size_t i) const { return data_[i]; }
    operator std::span<const std::uint8_t>() const { return {data_, size_}; }
    std::span<const std::uint8_t> span() const { return {data_, size_}; }

    // Makes room for at least n bytes; throws std::bad_alloc when memory runs out.
    void reserve(std::size_t n);
    // Sets the size; bytes added are left uninitialised.
    void resizeUninitialized(std::size_t n);
    // Sets the size; bytes added are zero.
    void resize(std::size_t n);
    void append(const void* bytes, std::size_t n);
    void clear() { size_ = 0; }
    // Gives the memory back.
    void release();

    std::vector<std::uint8_t> toVector() const { return {begin(), end()}; }
    std::string toString() const { return std::string(reinterpret_cast<const char*>(data_), size_); }

private:
    void freeBlock();

    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    bool mapped_ = false;  // the block is a private mapping of its own, not heap memory
};

}  // namespace platform
