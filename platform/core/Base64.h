#pragma once
// Base64 with the standard alphabet and "=" padding, in the MIME form the stored names and record
// texts use: a CR LF after every 76 characters (none after the last line).

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Base64Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// MIME form: lines of 76 characters separated by CR LF.
std::string encodeBase64(std::span<const std::uint8_t> bytes);
std::string encodeBase64(std::string_view bytes);
// One-line form: no line breaks.
std::string encodeBase64Line(std::span<const std::uint8_t> bytes);
std::string encodeBase64Line(std::string_view bytes);

// Decodes, ignoring CR and LF anywhere; missing trailing padding is accepted. Any other character
// outside the alphabet, or "=" before the end, throws Base64Error.
std::vector<std::uint8_t> decodeBase64(std::string_view text);
std::string decodeBase64ToString(std::string_view text);

}  // namespace platform
