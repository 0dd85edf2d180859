#pragma once
// Text written at its end, a piece at a time, into room made first: unlike a string's, the room is not
// filled before it is written.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace platform {

class TextBuffer {
public:
    const char* data() const { return data_.get(); }
    std::size_t size() const { return size_; }
    std::string_view view() const { return {data_.get(), size_}; }
    void reserve(std::size_t capacity)
    {
        if (capacity <= capacity_)
            return;
        std::unique_ptr<char[]> data = std::make_unique_for_overwrite<char[]>(capacity);
        if (size_ != 0)
            std::memcpy(data.get(), data_.get(), size_);
        data_ = std::move(data);
        capacity_ = capacity;
    }
    // Room for n more bytes, written from the pointer returned and taken by grow.
    char* room(std::size_t n)
    {
        if (capacity_ - size_ < n)
            reserve(std::max(size_ + n, 2 * capacity_));
        return data_.get() + size_;
    }
    void grow(const char* end) { size_ = static_cast<std::size_t>(end - data_.get()); }
    void append(const char* text, std::size_t n)
    {
        std::memcpy(room(n), text, n);
        size_ += n;
    }
    void append(std::string_view text) { append(text.data(), text.size()); }
    void push_back(char c)
    {
        *room(1) = c;
        ++size_;
    }
    // Cut to the size, which it has had.
    void resize(std::size_t size) { size_ = size; }

private:
    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace platform
