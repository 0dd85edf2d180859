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
#include <unordered_map>
#include <vector>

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

// Finds the ends of blocks in one text. Positions are indexes into the text; `end` bounds a scan to a
// window of it (a block that would end beyond the window does not end). Closings are indexed once and
// the end of every move block found is remembered, inner ones included, so scanning a whole record
// (nested windows included) stays linear in its length.
class MoveTextScanner {
public:
    static constexpr std::size_t npos = std::string_view::npos;

    explicit MoveTextScanner(std::string_view text);

    std::string_view text() const { return text_; }
    // One past the end of the block that opens with the "<" at open; npos when it does not end.
    std::size_t blockEnd(std::size_t open, std::size_t end = npos);
    // Index of the "/letter>" closing a move block (V, M or R) whose content starts at from, skipping
    // nested blocks; npos when it does not close.
    std::size_t containerClose(std::size_t from, char letter, std::size_t end = npos);
    // Index of the first "/letter>" at or after from; npos when there is none.
    std::size_t closingOf(char letter, std::size_t from, std::size_t end = npos);
    // Index of the first "<letter" outside blocks at or after from; npos when there is none or a move
    // block before it does not close.
    std::size_t findTopLevel(char letter, std::size_t from, std::size_t end = npos);
    // Where root markup starts: the first "<M" outside blocks, else the first "<R"; npos when neither
    // comes before the window ends or a move block does not close.
    std::size_t findRootMarkup(std::size_t from, std::size_t end = npos);
    // The next move of a line from cursor, with its ";" (blocks skipped whole); empty when the window
    // ends first, and the cursor is then left at its end.
    std::string_view nextStepToken(std::size_t& cursor, std::size_t end = npos);

private:
    std::size_t limit(std::size_t end) const { return end < text_.size() ? end : text_.size(); }
    std::size_t scanContainer(std::size_t from, char letter);

    std::string_view text_;
    bool indexed_ = false;
    std::array<std::vector<std::size_t>, 26> closings_;
    std::array<std::size_t, 26> hints_{};
    // Keyed by content start and letter: where the block closes in the whole text, or npos.
    std::unordered_map<std::size_t, std::size_t> containers_;
};

// The next move of a line from cursor, with its ";"; advances the cursor past it.
std::string_view NextStepToken(std::string_view text, std::size_t& cursor);

// Cuts step items (a move with its tag blocks and ";") off a text one after another, without copying
// it: the linear way to walk a long path text.
class StepItemCutter {
public:
    explicit StepItemCutter(std::string_view text);
    // The next item; empty when nothing can be cut (what is left stays in rest()). Throws
    // ConversionError when a legacy item's variation count is not a number.
    std::string_view next();
    std::string_view rest() const { return scanner_.text().substr(cursor_); }

private:
    MoveTextScanner scanner_;
    std::size_t cursor_ = 0;
};

// Cuts the next step item off the front of S. Returns empty, and leaves S unchanged, when nothing can
// be cut: callers stop there. Throws ConversionError when a legacy item's variation count is not a
// number.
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
