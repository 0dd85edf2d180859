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

class TextBuffer;

std::string cp936ToUtf8(std::string_view bytes);
std::string utf8ToCp936(std::string_view text);

// What a conversion to UTF-8 does with a byte that does not decode.
enum class BadBytes { Replace, Refuse };

// Bytes in the named charset (a name iconv knows, such as "EUC-KR" or "ISO-8859-1") as UTF-8, a bad
// byte becoming U+FFFD; nothing when iconv does not know the name, or, with BadBytes::Refuse, when a
// byte does not decode. asciiKept, when given, is set true only when the ASCII characters of the text
// are known to be the ASCII bytes of the input, in order: no pair took an ASCII byte as its second
// and no other byte gave an ASCII character (code pages 932, 936, 949 and 950 tell; iconv does not).
std::optional<std::string> charsetToUtf8(std::string_view bytes, const std::string& charset,
                                         BadBytes bad = BadBytes::Replace, bool* asciiKept = nullptr);
// The same appended to text, whose room is not zero-filled before it is written (a string's is): the
// code pages read from tables are decoded straight into it. False as charsetToUtf8 gives nothing; text
// then holds what is not to be read.
//
// progress, when given, is told how much of text is decoded, for a thread that reads text while it is
// decoded. The code pages read from tables tell it after each block of input, in room made at once
// before the first, so that the text stays where it is from then on; text's own size is only its
// decoder's to read until the call returns. Other charsets tell nothing.
class DecodeProgress {
public:
    virtual void decoded(std::size_t size) = 0;

protected:
    ~DecodeProgress() = default;
};
bool charsetToUtf8(std::string_view bytes, const std::string& charset, BadBytes bad, TextBuffer& text,
                   bool* asciiKept = nullptr, DecodeProgress* progress = nullptr);
// Big5 as Windows files hold it (code page 950), with the ETEN rows C6A1..C875 (circled numbers,
// kana, Cyrillic) that iconv's code page 950 leaves in the private-use area; as charsetToUtf8.
std::optional<std::string> big5ToUtf8(std::string_view bytes, BadBytes bad = BadBytes::Replace,
                                      bool* asciiKept = nullptr);

// Code pages 932, 936, 949 and 950 are read from tables: a character at a time, or 32 bytes at a time
// where the processor has the instructions for it (AVX-512 with VBMI2). Both give the same text;
// conversions take the fastest, and a test may ask for either (Wide falls back where it cannot run).
enum class TableReading { Characters, Wide };
TableReading fastestTableReading();
std::optional<std::string> charsetToUtf8(std::string_view bytes, const std::string& charset, BadBytes bad,
                                         bool* asciiKept, TableReading reading);

// True when text is well-formed UTF-8 (no overlongs, surrogates or code points above U+10FFFF).
bool isValidUtf8(std::string_view text);
// The length of the longest sequence of well-formed UTF-8 text: 0 when it is empty, 1 when it is
// ASCII, up to 4; nothing when the text is not well-formed.
std::optional<std::size_t> longestUtf8Sequence(std::string_view text);
// The check runs on 64 bytes at a time where the processor has AVX-512 (as byteCompressRuns tells), 32
// where it has AVX2, and on a byte at a time elsewhere. All give the same verdict; the one above takes
// the widest, and a test may ask for each (Wide and Avx2 fall back where they cannot run).
enum class Utf8Checking { Bytes, Avx2, Wide };
std::optional<std::size_t> longestUtf8Sequence(std::string_view text, Utf8Checking checking);
// How much of a text reads as UTF-8: its well-formed sequences of two to four bytes, and the bytes that
// belong to no well-formed sequence.
struct Utf8Census {
    std::size_t multiByte = 0;
    std::size_t illFormed = 0;
};
Utf8Census utf8Census(std::string_view text);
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
