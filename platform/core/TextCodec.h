#pragma once
// Conversions between code page 936 (GBK), the encoding of server replies and old record files, and
// UTF-8, the text form used everywhere inside the program. Invalid input never loses the rest of a
// text: a bad byte becomes U+FFFD (to UTF-8) or "?" (to code page 936) and conversion carries on.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

std::string cp936ToUtf8(std::string_view bytes);
std::string utf8ToCp936(std::string_view text);
// Bytes in the named charset (a name iconv knows, such as "EUC-KR" or "ISO-8859-1") as UTF-8, a bad
// byte becoming U+FFFD; nothing when iconv does not know the name.
std::optional<std::string> charsetToUtf8(std::string_view bytes, const std::string& charset);

// True when text is well-formed UTF-8 (no overlongs, surrogates or code points above U+10FFFF).
bool isValidUtf8(std::string_view text);
// Replaces every ill-formed UTF-8 sequence by U+FFFD.
std::string sanitizeUtf8(std::string_view text);

// Number of code points in well-formed UTF-8 (ill-formed bytes count one each).
std::size_t utf8Length(std::string_view text);

enum class ByteOrderMark { None, Utf8, Utf16LE, Utf16BE };

struct DetectedMark {
    ByteOrderMark mark = ByteOrderMark::None;
    std::size_t length = 0;  // bytes the mark takes
};

// The byte-order mark that bytes start with, if any.
DetectedMark detectByteOrderMark(std::string_view bytes);

// UTF-16 without its mark to UTF-8; an unpaired surrogate or a lone last byte becomes U+FFFD.
std::string utf16ToUtf8(std::string_view bytes, bool bigEndian);

// The text of a file as the run-time library's text loaders read it: UTF-8 or UTF-16 after a byte-order
// mark (the mark is dropped), otherwise code page 936.
std::string decodeTextFile(std::string_view bytes);

// The lines of text, split at CR LF, LF or CR; a line break at the very end starts no further line.
std::vector<std::string_view> splitLines(std::string_view text);

}  // namespace platform
