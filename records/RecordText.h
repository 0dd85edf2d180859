#pragma once
// The record file container (first value 2000 or 3000: drawing data, then the record text) and the
// tagged record text inside it: header attributes, board, setup node and move text in CDATA sections.
// Everything here is the same for both record variants; the records read and write through it.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace records {

// First values of record files. 2000: drawing data, then the record text in code page 936 to the end.
// 3000: drawing data, then the byte count and the Base64 (MIME lines) of the UTF-8 record text.
// 4000: accepted by the problem records' stream loader and not read further. Anything else: a line text.
constexpr std::uint32_t kRecordFileAnsi = 2000;
constexpr std::uint32_t kRecordFileBase64 = 3000;
constexpr std::uint32_t kRecordFileUnread = 4000;

struct RecordFileParts {
    // The first value; 0 when the file is shorter than four bytes.
    std::uint32_t magic = 0;
    std::vector<std::uint8_t> drawingData;
    // UTF-8. For 2000 and 3000 the record text; for any other first value but 4000 the whole file as a
    // line text (a byte-order mark selects UTF-8 or UTF-16, otherwise code page 936).
    std::string text;
};

// Splits record file bytes. Every length is checked against the bytes that follow before anything is
// allocated: one that runs past them throws platform::StreamError, as a short read does. A 3000 text
// that is not Base64 throws platform::Base64Error.
RecordFileParts readRecordFile(std::span<const std::uint8_t> bytes);

// A record file of first value 2000 or 3000 holding drawingData and the UTF-8 record text.
std::vector<std::uint8_t> writeRecordFile(std::uint32_t magic, std::span<const std::uint8_t> drawingData,
                                          std::string_view text);

// A side file of drawing data: 3000, then the drawing data without a byte count.
std::vector<std::uint8_t> writeSideFile(std::span<const std::uint8_t> drawingData);
// The drawing data of side file bytes; empty when they do not start with 3000.
std::vector<std::uint8_t> readSideFile(std::span<const std::uint8_t> bytes);

// Where the side file named link of the record file at recordPath lies: only a plain file name (no
// folder part, not "." or "..") names one, in the record file's own folder. Empty for "#", for an empty
// link and for anything else.
std::string sideFilePath(std::string_view recordPath, std::string_view link);

// The header fields of a record text, already as text.
struct RecordTextFields {
    std::string CopyRight;
    std::string CommentBy;
    int MainVersion = 0;
    int MinorVersion = 0;
    std::string MatchName;
    std::string MatchResult;
    std::string MatchLocation;
    std::string WPlayer;
    std::string BPlayer;
    std::string MatchTime;
    int BoardSize = 0;
    int QipuType = 0;
    std::string RefDataURL;
    // The setup node's move text and the root set's text.
    std::string init;
    std::string steps;
};

// The record text: lines ended by CR LF, the header attributes first, then the board, the side-file
// link, the setup node and the move text. The players are written only when there are players. A double
// quote or ">" inside an attribute value is written as "＂" or "＞", so it cannot end the value or the
// element; the slash of a "/Init" or "/Steps" inside the moves is written as "／" for the same reason.
std::string buildRecordText(const RecordTextFields& fields);

// The tolerant scanner of record texts: a cursor moving through the text.
class RecordTextScanner {
public:
    explicit RecordTextScanner(std::string_view text) : text_(text) {}

    // The next token: blanks, tabs and line breaks are skipped; "!", "/", "<", ">" and "[" are tokens of
    // their own; otherwise the run up to a blank, tab, line break, "/", "<", ">" or the end. Empty at the
    // end of the text.
    std::string_view ReadXmlToken();
    // The text from the cursor up to closing, less its last character; the cursor moves past closing.
    // Empty, and the cursor stays, when closing does not follow.
    std::string_view ReadUntilStr(std::string_view closing);

private:
    std::string_view text_;
    std::size_t cursor_ = 0;
};

// The name="value" attributes of an element's text, in order; names and values trimmed.
std::vector<std::pair<std::string, std::string>> readAttributes(std::string_view elementText);

// The trimmed text between "[CDATA[" and the "]]>" after it; empty when there is none.
std::string_view cdataContent(std::string_view elementText);

}  // namespace records
