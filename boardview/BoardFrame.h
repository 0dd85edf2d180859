#pragma once
// Board frames: self-contained snapshots of what a board shows at one moment (the packed position, the
// last move, the drawing being made, the drawings and marks of the current move, the move numbers),
// stamped with a time and stored back to back in a listening lesson. This is the byte layout on its
// own; the board core (BoardCore.h) fills frames from what it shows and shows the frames it reads.
//
// A frame, all numbers little-endian:
//   uint32 time stamp | 95 bytes packed position | column, row of the current move (255, 255: none)
//   | four sections, each an int32 byte count and its bytes: drawing tool, drawings, marks, numbers.
// Nothing delimits frames but their own counts. The reader trusts nothing: every count, length, size
// byte and coordinate is checked against the frame and its board before anything is used.

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/Stream.h"
#include "records/BasicClass.h"

namespace boardview {

// The packed position: a 19 x 19 grid at 2 bits a point, five bytes a column (column c in bytes 5c to
// 5c + 4, rows 4k to 4k + 3 in byte 5c + k from the low bits up). Byte 94 holds rows 16 to 18 of
// column 18 (at most 42) or, on a board of N < 19 lines, the size marker 99 + N, its own points empty.
using TSelfDefinedData = std::array<std::uint8_t, 95>;

constexpr int kFrameImageSide = 19;
constexpr std::size_t kFrameHeaderBytes = 4 + 95 + 2;

// A frame whose bytes break the layout or do not fit its board.
class FrameFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Packs the grid ([row][column], 1 black, 2 white, anything else empty). A grid of 2 to 18 lines gets
// the size marker; one of more than 19 lines, or fewer than 2, has no image (false, image untouched).
bool PackBoardImage(const records::TSqureBoard& grid, TSelfDefinedData& image);

// The board size an image holds: 19, or 2 to 19 by its marker; 0 when byte 94 is neither.
int frameBoardSize(const TSelfDefinedData& image);

// Unpacks the N x N grid of an image (N as frameBoardSize says) into grid and returns N; 0, grid
// untouched, for an image of no size. A point value 3 reads as empty.
int UnpackBoardImage(const TSelfDefinedData& image, records::TSqureBoard& grid);

// The drawing tool at the moment of the frame: a line, circle or rectangle with the press point and the
// pointer, or a free-hand stroke whose last point is the pointer. tdNothing, or a stroke without
// points, is written as an empty section.
struct FrameTool {
    records::TDrawingType kind = records::TDrawingType::tdNothing;
    std::vector<records::TRealPoint> points;
    friend bool operator==(const FrameTool&, const FrameTool&) = default;
};

// A mark entry: code (a shape digit + 16 x the stone under it, or a letter's character code), column
// and row from 1.
struct FrameMark {
    std::uint8_t code = 0;
    std::uint8_t column = 0;
    std::uint8_t row = 0;
    friend bool operator==(const FrameMark&, const FrameMark&) = default;
};

// A numbered point: row and column from 0.
struct FrameNumber {
    std::uint8_t row = 0;
    std::uint8_t column = 0;
    std::int32_t number = 0;
    friend bool operator==(const FrameNumber&, const FrameNumber&) = default;
};

struct FrameNumbers {
    std::int32_t countStart = 0;
    std::int32_t lastNumber = 0;
    std::vector<FrameNumber> entries;
    friend bool operator==(const FrameNumbers&, const FrameNumbers&) = default;
};

struct FrameImage {
    std::uint32_t TimeStamp = 0;
    TSelfDefinedData board{};
    // The current move's column and row from 1; 255, 255 on the setup position or without a move.
    std::uint8_t column = 255;
    std::uint8_t row = 255;
    FrameTool tool;
    std::vector<records::TDrawPoint> drawings;
    std::vector<FrameMark> marks;
    // Present while the board showed move numbers.
    std::optional<FrameNumbers> numbers;
    friend bool operator==(const FrameImage&, const FrameImage&) = default;
};

// Largest move number a frame may carry; anything larger marks a damaged frame.
constexpr std::int32_t kMaxFrameNumber = 1'000'000;
// Largest magnitude of a drawing coordinate, in board widths.
constexpr float kMaxFrameCoordinate = 64;

// Appends v as floor(v / 255) bytes 255 and one byte v mod 255; a negative v as 0.
void writeContinuedNumber(std::vector<std::uint8_t>& out, std::int32_t v);

// The sections as written: each an int32 byte count and its bytes.
void writeToolSection(platform::Stream& out, const FrameTool& tool);
void writeDrawingsSection(platform::Stream& out, const std::vector<records::TDrawPoint>& drawings);
void writeMarksSection(platform::Stream& out, const std::vector<FrameMark>& marks);
void writeNumbersSection(platform::Stream& out, const FrameNumbers* numbers);

// Writes a whole frame at the stream's position.
void writeFrame(platform::Stream& out, const FrameImage& frame);

// Reads one frame from the stream's position just after its time stamp (TimeStamp stays 0). Throws
// platform::StreamError when the stream ends inside the frame and FrameFormatError when its bytes break
// the layout or name points off its board; either way the stream may have moved.
FrameImage readFrameBody(platform::Stream& in);

// As readFrameBody, from the frame's time stamp on.
FrameImage readFrame(platform::Stream& in);

}  // namespace boardview
