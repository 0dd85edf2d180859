/*
 * Turns board frames into bytes and back. PackBoardImage and UnpackBoardImage convert a grid to
 * and from the 95-byte image. The write functions build each section in a byte vector first, so
 * that its byte count can go out ahead of it. readFrameBody reads the header and then parses the
 * sections in the order writeFrame puts them, with each parser checking its own bytes. A broken
 * layout throws FrameFormatError, while a count that runs past the stream throws
 * platform::StreamError. readFrame adds the leading time stamp.
 */
#include "boardview/BoardFrame.h"

#include <bit>
#include <cmath>
#include <limits>
#include <span>

namespace boardview {

using records::TDrawingType;
using records::TRealPoint;

namespace {

// A section is a few hundred bytes; one far larger is damage, whatever the stream holds.
constexpr std::int32_t kMaxSectionBytes = 16 * 1024 * 1024;
// Size markers 101 to 118 (99 + N for N from 2 to 19) all lie above 42, the largest value byte 94
// reaches as points (three white stones: 2 + 8 + 32), so frameBoardSize can tell the two apart.
constexpr int kMarkerBase = 99;

// Byte index of a point in the packed image: row 17 of column 3 is byte 15 + 4 = 19.
std::size_t imageByte(int row, int column)
{
    return static_cast<std::size_t>(5 * column + row / 4);
}

// Bit offset of the row within its byte, 0, 2, 4 or 6 from the low bits up; row 17 gives 2.
int imageShift(int row)
{
    return 2 * (row % 4);
}

// Little-endian, low byte first, the order uint32At reads back.
void appendUint32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Coordinates go out as the raw bit patterns of the floats, x then y, 8 bytes a point; pointAt
// reverses this.
void appendPoint(std::vector<std::uint8_t>& out, TRealPoint p)
{
    appendUint32(out, std::bit_cast<std::uint32_t>(p.x));
    appendUint32(out, std::bit_cast<std::uint32_t>(p.y));
}

void writeSection(platform::Stream& out, const std::vector<std::uint8_t>& bytes)
{
    // The count goes first so the reader knows where the section ends; an empty section is just
    // the count 0.
    records::WriteStreamInt(out, static_cast<std::int32_t>(bytes.size()));
    if (!bytes.empty())
        out.writeExact(bytes.data(), bytes.size());
}

// Reads a section's byte count and its bytes. A count past the stream's end is the stream ending inside
// the frame.
std::vector<std::uint8_t> readSection(platform::Stream& in, const char* name)
{
    const std::int32_t length = records::ReadStreamInt(in);
    // Checked against the fixed limit first, so a huge or negative count is a format error rather
    // than a short stream.
    if (length < 0 || length > kMaxSectionBytes)
        throw FrameFormatError(std::string("bad byte count of the ") + name + " section");
    if (length > in.remaining())
        throw platform::StreamError("Stream read error");
    // The vector is allocated only after both checks, so a damaged count never asks for more than
    // the limit.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    if (length > 0)
        in.readExact(bytes.data(), bytes.size());
    return bytes;
}

std::uint32_t uint32At(std::span<const std::uint8_t> bytes, std::size_t at)
{
    std::uint32_t value = 0;
    // Callers must have made sure at + 4 bytes lie in the span; the parsers check their sizes
    // before calling.
    for (std::size_t i = 0; i < 4; ++i)
        value |= std::uint32_t{bytes[at + i]} << (8 * i);
    return value;
}

// The point at `at`; drawing coordinates are fractions of the board width, so anything not finite or
// far off the board is damage.
TRealPoint pointAt(std::span<const std::uint8_t> bytes, std::size_t at)
{
    const TRealPoint p{std::bit_cast<float>(uint32At(bytes, at)), std::bit_cast<float>(uint32At(bytes, at + 4))};
    for (float v : {p.x, p.y})
        if (!std::isfinite(v) || std::fabs(v) > kMaxFrameCoordinate)
            throw FrameFormatError("drawing point off any board");
    return p;
}

FrameTool parseTool(std::span<const std::uint8_t> bytes)
{
    FrameTool tool;
    // An empty section or kind 0 is no tool, returned as tdNothing without points.
    if (bytes.empty())
        return tool;
    const std::uint8_t kind = bytes[0];
    const std::size_t rest = bytes.size() - 1;
    if (kind == 0)
        return tool;
    if (kind > 4)
        throw FrameFormatError("unknown drawing tool");
    // Kinds 1 to 3 need exactly two points, 16 bytes; kind 4 needs one or more whole points, e.g.
    // 24 bytes for three.
    if (kind <= 3 ? rest != 16 : rest < 8 || rest % 8 != 0)
        throw FrameFormatError("drawing tool section of a wrong size");
    tool.kind = static_cast<TDrawingType>(kind);
    tool.points.reserve(rest / 8);
    for (std::size_t at = 1; at < bytes.size(); at += 8)
        tool.points.push_back(pointAt(bytes, at));
    return tool;
}

std::vector<records::TDrawPoint> parseDrawings(std::span<const std::uint8_t> bytes)
{
    std::vector<records::TDrawPoint> drawings;
    // A lone byte is no drawing.
    if (bytes.size() <= 1)
        return drawings;
    std::size_t at = 0;
    // Each drawing is a kind byte, a uint32 count of point bytes and the points; a drawing of two
    // points takes 1 + 4 + 16 = 21 bytes.
    while (at < bytes.size()) {
        if (bytes.size() - at < 5)
            throw FrameFormatError("drawing cut short");
        const std::uint8_t kind = bytes[at];
        const std::uint32_t pointBytes = uint32At(bytes, at + 1);
        // A drawing without points ends the list.
        if (pointBytes == 0)
            break;
        if (kind < 1 || kind > 4)
            throw FrameFormatError("unknown drawing kind");
        // Compared against what is left after the 5 header bytes instead of adding to at, so a
        // count near 2^32 cannot wrap past the check.
        if (pointBytes % 8 != 0 || pointBytes > bytes.size() - at - 5)
            throw FrameFormatError("drawing points beyond the section");
        at += 5;
        records::TDrawPoint drawing;
        drawing.DrawMethod = static_cast<TDrawingType>(kind);
        drawing.Data.reserve(pointBytes / 8);
        for (std::size_t end = at + pointBytes; at < end; at += 8)
            drawing.Data.push_back(pointAt(bytes, at));
        drawings.push_back(std::move(drawing));
    }
    return drawings;
}

bool isLetterCode(std::uint8_t code)
{
    return (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z');
}

std::vector<FrameMark> parseMarks(std::span<const std::uint8_t> bytes, int size)
{
    if (bytes.size() % 3 != 0)
        throw FrameFormatError("mark section of a wrong size");
    std::vector<FrameMark> marks;
    marks.reserve(bytes.size() / 3);
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        // Code 0x21 is shape 1 on a white stone and passes on its low bits 1, while 0x2A has low
        // bits 10 and is refused.
        const FrameMark mark{bytes[at], bytes[at + 1], bytes[at + 2]};
        // A shape is named by the one decimal digit of its code's low bits.
        if (!isLetterCode(mark.code) && (mark.code & 0x0F) > 9)
            throw FrameFormatError("unknown mark code");
        // Column and row are from 1, so 0 and anything above the board size are refused.
        if (mark.column < 1 || mark.row < 1 || mark.column > size || mark.row > size)
            throw FrameFormatError("mark off the board");
        marks.push_back(mark);
    }
    return marks;
}

std::int32_t continuedNumber(std::span<const std::uint8_t> bytes, std::size_t& at)
{
    // A number is a run of bytes added up, where a 255 means another byte follows: 300 is 255, 45
    // and 510 is 255, 255, 0.
    std::int32_t value = 0;
    while (true) {
        if (at >= bytes.size())
            throw FrameFormatError("number cut short");
        const std::uint8_t b = bytes[at++];
        value += b;
        // Checked after every byte, so a long run of 255 stops at the limit long before the sum
        // could overflow.
        if (value > kMaxFrameNumber)
            throw FrameFormatError("number too large");
        if (b != 255)
            return value;
    }
}

std::optional<FrameNumbers> parseNumbers(std::span<const std::uint8_t> bytes, int size)
{
    // An empty section means the board showed no move numbers, which is how writeNumbersSection
    // writes a null.
    if (bytes.empty())
        return std::nullopt;
    FrameNumbers numbers;
    std::size_t at = 0;
    numbers.countStart = continuedNumber(bytes, at);
    numbers.lastNumber = continuedNumber(bytes, at);
    // Each entry is row, column and a continued number, so it takes at least 3 bytes.
    while (at < bytes.size()) {
        if (bytes.size() - at < 3)
            throw FrameFormatError("numbered point cut short");
        FrameNumber entry;
        entry.row = bytes[at++];
        entry.column = bytes[at++];
        // Row and column are from 0 here, unlike marks, so the largest allowed is size - 1.
        if (entry.row >= size || entry.column >= size)
            throw FrameFormatError("numbered point off the board");
        entry.number = continuedNumber(bytes, at);
        numbers.entries.push_back(entry);
    }
    return numbers;
}

}  // namespace

bool PackBoardImage(const records::TSqureBoard& grid, TSelfDefinedData& image)
{
    const std::size_t n = grid.size();
    // Checked before the fill, so a refused grid leaves image as it was.
    if (n < 2 || n > static_cast<std::size_t>(kFrameImageSide))
        return false;
    image.fill(0);
    for (std::size_t row = 0; row < n; ++row) {
        const records::TSingleLine& line = grid[row];
        // Only the points the grid has: a ragged row is read as far as it goes.
        const std::size_t columns = std::min(line.size(), n);
        for (std::size_t column = 0; column < columns; ++column) {
            const std::uint8_t value = line[column];
            // Any value but 1 or 2 stays as 0 bits; white (2) at row 5, column 0 sets 2 << 2 in
            // byte 1.
            if (value != 1 && value != 2)
                continue;
            const int r = static_cast<int>(row);
            image[imageByte(r, static_cast<int>(column))] |= static_cast<std::uint8_t>(value << imageShift(r));
        }
    }
    // A full 19-line board gets no marker and byte 94 keeps its three points; for N < 19 column 18
    // is off the board, so the marker overwrites no stone.
    if (n < static_cast<std::size_t>(kFrameImageSide))
        image[94] = static_cast<std::uint8_t>(kMarkerBase + n);
    return true;
}

int frameBoardSize(const TSelfDefinedData& image)
{
    const int last = image[94];
    // Any value up to 42 is plain point data of a 19-line board.
    if (last <= 42)
        return kFrameImageSide;
    if (last >= kMarkerBase + 2 && last <= kMarkerBase + kFrameImageSide)
        return last - kMarkerBase;
    // Values 43 to 100 and 119 to 255 match neither.
    return 0;
}

int UnpackBoardImage(const TSelfDefinedData& image, records::TSqureBoard& grid)
{
    const int n = frameBoardSize(image);
    if (n == 0)
        return 0;
    // Only a 19-line image marked 118 reaches byte 94 in the loop below; its marker bits must not
    // be read as stones, so those three points stay empty.
    const bool marker = image[94] > 42;
    // assign replaces the grid's old size and contents, so every point starts empty.
    grid.assign(static_cast<std::size_t>(n), records::TSingleLine(static_cast<std::size_t>(n), 0));
    for (int column = 0; column < n; ++column) {
        for (int row = 0; row < n; ++row) {
            const std::size_t at = imageByte(row, column);
            if (marker && at == 94)
                continue;
            const int value = (image[at] >> imageShift(row)) & 3;
            grid[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] =
                static_cast<std::uint8_t>(value == 3 ? 0 : value);
        }
    }
    return n;
}

void writeContinuedNumber(std::vector<std::uint8_t>& out, std::int32_t v)
{
    if (v < 0)
        v = 0;
    // 600 gives 255, 255, 90, which continuedNumber sums back to 600; a multiple of 255 ends in a
    // 0 byte so the reader sees the run stop.
    out.insert(out.end(), static_cast<std::size_t>(v / 255), 255);
    out.push_back(static_cast<std::uint8_t>(v % 255));
}

void writeToolSection(platform::Stream& out, const FrameTool& tool)
{
    std::vector<std::uint8_t> bytes;
    const auto kind = static_cast<std::uint8_t>(tool.kind);
    // Kinds 1 to 3 always get two points, padded with zero points, because the reader accepts
    // exactly 16 bytes for them.
    if (kind >= 1 && kind <= 3) {
        bytes.push_back(kind);
        for (std::size_t k = 0; k < 2; ++k)
            appendPoint(bytes, k < tool.points.size() ? tool.points[k] : TRealPoint{});
    } else if (kind == 4 && !tool.points.empty()) {
        bytes.push_back(kind);
        for (const TRealPoint& p : tool.points)
            appendPoint(bytes, p);
    }
    writeSection(out, bytes);
}

void writeDrawingsSection(platform::Stream& out, const std::vector<records::TDrawPoint>& drawings)
{
    std::vector<std::uint8_t> bytes;
    for (const records::TDrawPoint& drawing : drawings) {
        // A drawing without points would end the list for the reader.
        if (drawing.Data.empty() || drawing.DrawMethod == TDrawingType::tdNothing)
            continue;
        bytes.push_back(static_cast<std::uint8_t>(drawing.DrawMethod));
        // The count is in bytes, 8 a point, as parseDrawings expects.
        appendUint32(bytes, static_cast<std::uint32_t>(8 * drawing.Data.size()));
        for (const TRealPoint& p : drawing.Data)
            appendPoint(bytes, p);
    }
    writeSection(out, bytes);
}

void writeMarksSection(platform::Stream& out, const std::vector<FrameMark>& marks)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(3 * marks.size());
    // Code, column, row: the order parseMarks reads.
    for (const FrameMark& mark : marks) {
        bytes.push_back(mark.code);
        bytes.push_back(mark.column);
        bytes.push_back(mark.row);
    }
    writeSection(out, bytes);
}

void writeNumbersSection(platform::Stream& out, const FrameNumbers* numbers)
{
    std::vector<std::uint8_t> bytes;
    // A null gives an empty section, read back as no numbers; a present one always writes its two
    // leading numbers, so it is never empty.
    if (numbers) {
        writeContinuedNumber(bytes, numbers->countStart);
        writeContinuedNumber(bytes, numbers->lastNumber);
        for (const FrameNumber& entry : numbers->entries) {
            bytes.push_back(entry.row);
            bytes.push_back(entry.column);
            writeContinuedNumber(bytes, entry.number);
        }
    }
    writeSection(out, bytes);
}

void writeFrame(platform::Stream& out, const FrameImage& frame)
{
    // The 101-byte header goes out in one write, with the same layout as the head in
    // WriteFrameImageToStream.
    std::vector<std::uint8_t> head;
    head.reserve(kFrameHeaderBytes);
    appendUint32(head, frame.TimeStamp);
    head.insert(head.end(), frame.board.begin(), frame.board.end());
    head.push_back(frame.column);
    head.push_back(frame.row);
    out.writeExact(head.data(), head.size());
    // Sections go in the order readFrameBody reads them.
    writeToolSection(out, frame.tool);
    writeDrawingsSection(out, frame.drawings);
    writeMarksSection(out, frame.marks);
    writeNumbersSection(out, frame.numbers ? &*frame.numbers : nullptr);
}

FrameImage readFrameBody(platform::Stream& in)
{
    FrameImage frame;
    in.readExact(frame.board.data(), frame.board.size());
    std::uint8_t move[2];
    in.readExact(move, sizeof move);
    frame.column = move[0];
    frame.row = move[1];
    // The size comes from the image before any section is read, because marks and numbers are
    // checked against it.
    const int size = frameBoardSize(frame.board);
    if (size == 0)
        throw FrameFormatError("board size byte");
    frame.tool = parseTool(readSection(in, "drawing tool"));
    frame.drawings = parseDrawings(readSection(in, "drawings"));
    frame.marks = parseMarks(readSection(in, "marks"), size);
    frame.numbers = parseNumbers(readSection(in, "numbers"), size);
    return frame;
}

FrameImage readFrame(platform::Stream& in)
{
    // The stamp is read before the body and set only afterwards, since readFrameBody returns
    // TimeStamp as 0.
    const std::uint32_t stamp = records::ReadStreamCardinal(in);
    FrameImage frame = readFrameBody(in);
    frame.TimeStamp = stamp;
    return frame;
}

}  // namespace boardview
