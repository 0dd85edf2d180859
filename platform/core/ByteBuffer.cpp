#include "platform/core/ByteBuffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#define AMBER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define AMBER_ASAN 1
#endif
#endif

namespace platform {
namespace {

// Blocks from this size on get a mapping of their own, so that growing them remaps pages instead of
// copying bytes (the heap may hand out even large blocks from its arena, where realloc copies).
constexpr std::size_t kMapFrom = std::size_t{1} << 20;
constexpr std::size_t kPage = 4096;

#ifdef AMBER_ASAN
constexpr bool kUseMappings = false;  // keep every block visible to the address sanitizer
#else
constexpr bool kUseMappings = true;
#endif

// Asks for transparent huge pages over a whole mapping (one fault per 2 MiB instead of one per 4 KiB
// while it fills). The whole mapping, so that it stays one region that can later be remapped.
void adviseHugePages(std::uint8_t* block, std::size_t size)
{
    madvise(block, size, MADV_HUGEPAGE);
}

}  // namespace

ByteBuffer::ByteBuffer(std::span<const std::uint8_t> bytes)
{
    append(bytes.data(), bytes.size());
}

ByteBuffer::~ByteBuffer()
{
    freeBlock();
}

ByteBuffer::ByteBuffer(const ByteBuffer& other)
{
    append(other.data_, other.size_);
}

ByteBuffer& ByteBuffer::operator=(const ByteBuffer& other)
{
    if (this != &other) {
        size_ = 0;
        append(other.data_, other.size_);
    }
    return *this;
}

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      mapped_(std::exchange(other.mapped_, false))
{
}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept
{
    if (this != &other) {
        freeBlock();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        mapped_ = std::exchange(other.mapped_, false);
    }
    return *this;
}

void ByteBuffer::reserve(std::size_t n)
{
    if (n <= capacity_)
        return;
    std::size_t grown = std::max({n, capacity_ + capacity_ / 2, std::size_t{64}});
    if (!kUseMappings || grown < kMapFrom) {
        auto* block = static_cast<std::uint8_t*>(std::realloc(data_, grown));
        if (!block)
            throw std::bad_alloc();
        data_ = block;
        capacity_ = grown;
        return;
    }
    grown = (grown + kPage - 1) & ~(kPage - 1);
    void* block = MAP_FAILED;
    if (mapped_) {
        block = mremap(data_, capacity_, grown, MREMAP_MAYMOVE);
    } else {
        block = mmap(nullptr, grown, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block != MAP_FAILED && size_ > 0)
            std::memcpy(block, data_, size_);
        if (block != MAP_FAILED)
            std::free(data_);
    }
    if (block == MAP_FAILED)
        throw std::bad_alloc();
    data_ = static_cast<std::uint8_t*>(block);
    capacity_ = grown;
    mapped_ = true;
    adviseHugePages(data_, capacity_);
}

void ByteBuffer::resizeUninitialized(std::size_t n)
{
    reserve(n);
    size_ = n;
}

void ByteBuffer::resize(std::size_t n)
{
    const std::size_t old = size_;
    resizeUninitialized(n);
    if (n > old)
        std::memset(data_ + old, 0, n - old);
}

void ByteBuffer::append(const void* bytes, std::size_t n)
{
    if (n == 0)
        return;
    const std::size_t old = size_;
    resizeUninitialized(old + n);
    std::memcpy(data_ + old, bytes, n);
}

void ByteBuffer::freeBlock()
{
    if (mapped_)
        munmap(data_, capacity_);
    else
        std::free(data_);
}

void ByteBuffer::release()
{
    freeBlock();
    data_ = nullptr;
    size_ = 0;
    capacity_ = 0;
    mapped_ = false;
}

}  // namespace platform
