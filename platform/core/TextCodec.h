#pragma once
// Conversions between code page 936 (GBK), the encoding of server replies and old record files, and
// UTF-8, the text form used everywhere inside the program. Invalid input never loses the rest of a
// text: a bad byte becomes U+FFFD (to UTF-8) or "?" (to code page 936) and conversion carries on.

#include <string>
#include <string_view>

namespace platform {

std::string cp936ToUtf8(std::string_view bytes);
std::string utf8ToCp936(std::string_view text);

// True when text is well-formed UTF-8 (no overlongs, surrogates or code points above U+10FFFF).
bool isValidUtf8(std::string_view text);
// Replaces every ill-formed UTF-8 sequence by U+FFFD.
std::string sanitizeUtf8(std::string_view text);

// Number of code points in well-formed UTF-8 (ill-formed bytes count one each).
std::size_t utf8Length(std::string_view text);

}  // namespace platform
