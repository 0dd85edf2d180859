#include "platform/core/Base64.h"

#include <array>

namespace platform {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::size_t kMimeLine = 76;

constexpr std::array<std::int8_t, 256> makeDecodeTable()
{
    std::array<std::int8_t, 256> table{};
    for (auto& v : table)
        v = -1;
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    return table;
}
constexpr auto kDecode = makeDecodeTable();

std::string encode(const std::uint8_t* in, std::size_t n, bool mime)
{
    std::string out;
    const std::size_t chars = (n + 2) / 3 * 4;
    out.reserve(chars + (mime ? chars / kMimeLine * 2 : 0));
    std::size_t lineLength = 0;
    auto put = [&](char c) {
        if (mime && lineLength == kMimeLine) {
            out += "\r\n";
            lineLength = 0;
        }
        out += c;
        ++lineLength;
    };
    std::size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        const std::uint32_t v = (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8) | in[i + 2];
        put(kAlphabet[(v >> 18) & 63]);
        put(kAlphabet[(v >> 12) & 63]);
        put(kAlphabet[(v >> 6) & 63]);
        put(kAlphabet[v & 63]);
    }
    if (const std::size_t rest = n - i; rest > 0) {
        std::uint32_t v = std::uint32_t{in[i]} << 16;
        if (rest == 2)
            v |= std::uint32_t{in[i + 1]} << 8;
        put(kAlphabet[(v >> 18) & 63]);
        put(kAlphabet[(v >> 12) & 63]);
        put(rest == 2 ? kAlphabet[(v >> 6) & 63] : '=');
        put('=');
    }
    return out;
}

}  // namespace

std::string encodeBase64(std::span<const std::uint8_t> bytes)
{
    return encode(bytes.data(), bytes.size(), true);
}

std::string encodeBase64(std::string_view bytes)
{
    return encode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), true);
}

std::string encodeBase64Line(std::span<const std::uint8_t> bytes)
{
    return encode(bytes.data(), bytes.size(), false);
}

std::string encodeBase64Line(std::string_view bytes)
{
    return encode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), false);
}

std::vector<std::uint8_t> decodeBase64(std::string_view text)
{
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3 + 3);
    std::uint32_t acc = 0;
    int bits = 0;
    int quantum = 0;  // characters of the current 4-character group, padding included
    int padding = 0;
    for (const char c : text) {
        if (c == '\r' || c == '\n')
            continue;
        if (c == '=') {
            if (quantum < 2)
                throw Base64Error("Invalid Base64 padding");
            ++padding;
            ++quantum;
            if (quantum == 4)
                quantum = 0;
            continue;
        }
        const int v = kDecode[static_cast<unsigned char>(c)];
        if (v < 0)
            throw Base64Error("Invalid Base64 character");
        if (padding > 0)
            throw Base64Error("Base64 data after padding");
        acc = (acc << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        quantum = (quantum + 1) % 4;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>((acc >> bits) & 0xFF));
        }
    }
    if (quantum == 1)
        throw Base64Error("Truncated Base64 data");
    return out;
}

std::string decodeBase64ToString(std::string_view text)
{
    const auto bytes = decodeBase64(text);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace platform
