#pragma once
// ASCII rules of SGF text that the reader and the charset choice share: blanks, letter case; and eight
// bytes looked at as one number.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

namespace records::sgftext {

constexpr bool isBlank(char c)
{
    return c == ' ' || c == '\r' || c == '\n' || c == '\t';
}

constexpr char upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

inline bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return upper(x) == upper(y);
           });
}

inline std::string withoutBlanks(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (!isBlank(c))
            out += c;
    }
    return out;
}

// Eight bytes read as one number, the first in the lowest byte.
static_assert(std::endian::native == std::endian::little);
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
constexpr std::uint64_t kOnes = 0x0101010101010101ull;

// Of eight bytes, those below n (each byte that is has its high bit set; the lowest such is exact, those
// above it may be set wrongly). Bytes from 0x80 never are.
constexpr std::uint64_t bytesBelow(std::uint64_t chunk, std::uint8_t n)
{
    return (chunk - kOnes * n) & ~chunk & kHighBits;
}

}  // namespace records::sgftext
