#include "platform/core/TextCodec.h"

#include <array>
#include <cerrno>
#include <stdexcept>

#include <iconv.h>

namespace platform {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 sequence at text[i], or 0 when it is ill-formed.
std::size_t sequenceLength(std::string_view text, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = byte(i);
    if (c < 0x80)
        return 1;
    std::size_t n = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (i + n > text.size())
        return 0;
    if (byte(i + 1) < lo || byte(i + 1) > hi)
        return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF)
            return 0;
    return n;
}

class Iconv {
public:
    Iconv(const char* to, const char* from) : handle_(iconv_open(to, from))
    {
        if (handle_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to);
    }
    ~Iconv() { iconv_close(handle_); }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    // Converts input, appending to out; substitute is appended for each unit that cannot be converted
    // (a byte, or a whole character when the input is UTF-8).
    void convert(std::string_view input, std::string& out, std::string_view substitute, bool inputIsUtf8)
    {
        char* in = const_cast<char*>(input.data());
        std::size_t inLeft = input.size();
        std::array<char, 4096> buffer{};
        while (inLeft > 0) {
            char* outPtr = buffer.data();
            std::size_t outLeft = buffer.size();
            const std::size_t rc = iconv(handle_, &in, &inLeft, &outPtr, &outLeft);
            out.append(buffer.data(), buffer.size() - outLeft);
            if (rc != static_cast<std::size_t>(-1))
                continue;
            if (errno == E2BIG)
                continue;
            // EILSEQ (invalid or unmappable) or EINVAL (incomplete at the end): substitute one unit.
            out.append(substitute);
            std::size_t skip = 1;
            if (inputIsUtf8) {
                const std::size_t n = sequenceLength(std::string_view(in, inLeft), 0);
                skip = n == 0 ? 1 : n;
            }
            in += skip;
            inLeft -= skip;
            iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        }
    }

private:
    iconv_t handle_;
};

}  // namespace

std::string cp936ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() * 3 / 2);
    Iconv codec("UTF-8", "CP936");
    codec.convert(bytes, out, kReplacement, false);
    return out;
}

std::optional<std::string> charsetToUtf8(std::string_view bytes, const std::string& charset)
{
    // A "/" would pass options ("//IGNORE") on to iconv rather than name a charset.
    if (charset.empty() || charset.find('/') != std::string::npos)
        return std::nullopt;
    std::optional<Iconv> codec;
    try {
        codec.emplace("UTF-8", charset.c_str());
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
    std::string out;
    out.reserve(bytes.size() * 3 / 2);
    codec->convert(bytes, out, kReplacement, false);
    return out;
}

std::string utf8ToCp936(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    Iconv codec("CP936", "UTF-8");
    // Skip whole ill-formed sequences ourselves so a stray byte becomes exactly one "?".
    const std::string clean = sanitizeUtf8(text);
    codec.convert(clean, out, "?", true);
    return out;
}

bool isValidUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = sequenceLength(text, i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

std::string sanitizeUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = sequenceLength(text, i);
        if (n == 0) {
            out.append(kReplacement);
            ++i;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
    }
    return out;
}

std::size_t utf8Length(std::string_view text)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = sequenceLength(text, i);
        i += n == 0 ? 1 : n;
        ++count;
    }
    return count;
}

namespace {

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

DetectedMark detectByteOrderMark(std::string_view bytes)
{
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return {ByteOrderMark::Utf8, 3};
    if (bytes.starts_with("\xFF\xFE"))
        return {ByteOrderMark::Utf16LE, 2};
    if (bytes.starts_with("\xFE\xFF"))
        return {ByteOrderMark::Utf16BE, 2};
    return {};
}

std::string utf16ToUtf8(std::string_view bytes, bool bigEndian)
{
    std::string out;
    out.reserve(bytes.size() * 3 / 2);
    const auto unit = [&](std::size_t i) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char32_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
    };
    std::size_t i = 0;
    for (; i + 2 <= bytes.size(); i += 2) {
        const char32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 4 <= bytes.size()) {
            const char32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        if (u >= 0xD800 && u <= 0xDFFF)
            out.append(kReplacement);
        else
            appendUtf8(out, u);
    }
    if (i < bytes.size())
        out.append(kReplacement);
    return out;
}

std::string decodeTextFile(std::string_view bytes)
{
    const DetectedMark mark = detectByteOrderMark(bytes);
    const std::string_view body = bytes.substr(mark.length);
    switch (mark.mark) {
    case ByteOrderMark::Utf8:
        return sanitizeUtf8(body);
    case ByteOrderMark::Utf16LE:
        return utf16ToUtf8(body, false);
    case ByteOrderMark::Utf16BE:
        return utf16ToUtf8(body, true);
    case ByteOrderMark::None:
        break;
    }
    return cp936ToUtf8(body);
}

std::vector<std::string_view> splitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

}  // namespace platform
