#pragma once
// The move text: coordinate letters, cutting a line into moves, cutting and cleaning step items, and
// the conversion of legacy variation markers. The record classes write and parse the text itself.
//
// Cutting is tag-aware: "<X " opens a block that ends at its own "/X>" (a comment, marks, answer
// points, ...), so "<" and ">" inside values do not disturb it; "<V", "<M" and "<R" blocks hold moves and
// nest. A "<" that does not open such a block is counted as plain nesting ("<" adds one, ">" takes
// one). Texts whose values hold no "<" or ">" cut exactly as with plain nesting.

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "records/Variant.h"

namespace records {

// A value that must be a decimal number (end type, drawing offset, handicap digit, legacy count) is not.
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Deepest nesting of variation blocks a parser follows; a deeper block counts as malformed text.
constexpr int kMaxVariationDepth = 1000;
// Most legacy markers one text may carry; a text with more cannot be converted.
constexpr int kMaxLegacyMarkers = 1000;

// The letter of a coordinate: "0" for 0, "A".."V" (no "I") for 1..21, empty above.
std::string CorNumToStr(int number);
// 1..21 for a coordinate letter in either case, 0 for any other character.
int CorStrToNum(char letter);

// Removes bytes up to 0x20 at both ends.
std::string_view trimText(std::string_view text);
// A strict decimal 32-bit integer with an optional sign; throws ConversionError otherwise.
std::int32_t parseDecimal(std::string_view text);

// Finds the ends of blocks in one text. Remembers where each "/X>" closing lies, so scanning a text
// with many unclosed tags stays linear.
class MoveTextScanner {
public:
    explicit MoveTextScanner(std::string_view text);

    std::string_view text() const { return text_; }
    // One past the end of the block that opens with the "<" at open; npos when it does not end.
    std::size_t blockEnd(std::size_t open);
    // Index of the "/letter>" closing a move block (V, M or R) whose content starts at from, skipping
    // nested blocks; npos when it does not close.
    std::size_t containerClose(std::size_t from, char letter);
    // Index of the first "/letter>" at or after from; npos when there is none.
    std::size_t closingOf(char letter, std::size_t from);
    // Index of the first "<letter" outside blocks at or after from; npos when there is none.
    std::size_t findTopLevel(char letter, std::size_t from);
    // The next move of a line from cursor, with its ";" (blocks skipped whole); empty when the text ends
    // first, and the cursor is then left at the end.
    std::string_view nextStepToken(std::size_t& cursor);

private:
    std::string_view text_;
    std::array<std::size_t, 26> closeAt_;
    std::array<std::size_t, 26> closeFrom_;
};

// The next move of a line from cursor, with its ";"; advances the cursor past it.
std::string_view NextStepToken(std::string_view text, std::size_t& cursor);

// Cuts the next step item (a move with its tag blocks and ";") off the front of S. Returns empty, and
// leaves S unchanged, when nothing can be cut: callers stop there. Throws ConversionError when a
// legacy item's variation count is not a number.
std::string CutStepStr(std::string& S);

// The text without its "<" ... ">" blocks (nested ones go whole), trimmed. An unclosed "<" keeps the
// text from there on.
std::string RemoveAllTags(std::string_view text);

// Reads text as the inside of an open "<V " block. For N = 1: the 1-based position of the ">" that
// closes it. For N > 1: startPosition becomes the 1-based position of the next "<" after it, and the
// result is the position of the ">" of the (N - 1)-th block from there. 0 when the text ends first.
std::size_t FindTagEnd(std::int64_t N, std::string_view text, std::size_t& startPosition);

struct ConvertedMoveText {
    std::string text;
    // 0 no legacy markers, 1 "[XX]" markers converted, 2 "[VV]" markers converted.
    int kind = 0;
};

// Rewrites the legacy "[VV]" and "[XX]" variation markers into variation blocks. An empty text means
// the text could not be converted.
ConvertedMoveText ConvertOldVariations(std::string_view text, Variant variant);

}  // namespace records
