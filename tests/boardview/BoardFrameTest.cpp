// Board frames: the packed position, the byte layout against an independent writer (fixtures), the
// checks that refuse damaged frames, and the board's own writer and reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "boardview/BoardFrame.h"
#include "platform/core/Stream.h"
#include "tests/boardview/BoardHarness.h"
#include "tools/fixtures/BoardFrameWriter.h"

namespace boardtest {
namespace {

using boardview::FrameFormatError;
using boardview::FrameImage;
using boardview::TSelfDefinedData;
using fixtures::FrameSpec;
using records::TDrawingType;

// Turns a hex string into bytes, two digits per byte, and skips any space found where a byte would
// start. A trailing lone digit is dropped by the i + 1 bound.
std::vector<std::uint8_t> bytesOfHex(const std::string& hex)
{
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < hex.size();) {
        if (hex[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

// Builds a size-by-size grid indexed [row][column] from 0. Colours are stored as given, so values
// other than stones can be tested.
records::TSqureBoard gridWith(int size, std::initializer_list<std::array<int, 3>> stones)
{
    records::TSqureBoard grid(static_cast<std::size_t>(size), records::TSingleLine(static_cast<std::size_t>(size), 0));
    for (const auto& [row, column, colour] : stones)
        grid[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = static_cast<std::uint8_t>(colour);
    return grid;
}

// Reads one frame and checks that the reader stopped exactly at the end of the bytes, neither
// short of it nor past it.
FrameImage decode(const std::vector<std::uint8_t>& bytes)
{
    platform::MemoryStream in(bytes);
    FrameImage frame = boardview::readFrame(in);
    EXPECT_EQ(in.position(), static_cast<std::int64_t>(bytes.size())) << "a reader takes exactly one frame";
    return frame;
}

// Copies whatever writeFrame produced into a plain vector, which is empty if nothing was written.
std::vector<std::uint8_t> encode(const FrameImage& frame)
{
    platform::MemoryStream out;
    boardview::writeFrame(out, frame);
    return out.bytes().empty() ? std::vector<std::uint8_t>{} : std::vector<std::uint8_t>(out.bytes().begin(), out.bytes().end());
}

TEST(FrameImage, PackingIsColumnMajorAtTwoBitsAPoint)
{
    struct Case {
        const char* name;
        records::TSqureBoard grid;
        std::vector<std::pair<std::size_t, std::uint8_t>> bytes;  // the non-zero ones
    };
    // A stone sits at bit pair column * 20 + row, with four pairs to a byte and the lowest bits
    // first, whatever the board size. Row 5, column 2 is pair 45: byte 11, value 1 << 2 = 4. Row
    // 18, column 18 is pair 378: byte 94, value 2 << 4 = 32. A smaller board puts 99 plus its size
    // into byte 94, so 13 lines give 112.
    const Case cases[] = {
        {"empty", gridWith(19, {}), {}},
        {"black at row 0, column 0", gridWith(19, {{0, 0, 1}}), {{0, 1}}},
        {"white at row 18, column 18", gridWith(19, {{18, 18, 2}}), {{94, 32}}},
        {"black at row 5, column 2", gridWith(19, {{5, 2, 1}}), {{11, 4}}},
        {"the fullest last byte", gridWith(19, {{16, 18, 2}, {17, 18, 2}, {18, 18, 2}}), {{94, 42}}},
        {"values other than stones are empty", gridWith(19, {{0, 0, 3}, {1, 0, 60}}), {}},
        {"13 lines carry their size", gridWith(13, {{12, 12, 2}}), {{5 * 12 + 3, 2}, {94, 112}}},
        {"2 lines", gridWith(2, {{1, 1, 1}}), {{5, 4}, {94, 101}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSelfDefinedData image;
        // Prefilling the image with 0xEE shows that the packer writes every byte, not just the
        // bytes holding stones.
        image.fill(0xEE);
        ASSERT_TRUE(boardview::PackBoardImage(c.grid, image));
        TSelfDefinedData expected{};
        for (const auto& [at, value] : c.bytes)
            expected[at] = value;
        EXPECT_EQ(image, expected);

        records::TSqureBoard back;
        EXPECT_EQ(boardview::UnpackBoardImage(image, back), static_cast<int>(c.grid.size()));
        // Unpacking returns the board size. Values other than 1 and 2 are turned to empty on both
        // sides before comparing.
        for (auto& row : back)
            for (auto& value : row)
                value = value == 1 || value == 2 ? value : 0;
        records::TSqureBoard stones = c.grid;
        for (auto& row : stones)
            for (auto& value : row)
                value = value == 1 || value == 2 ? value : 0;
        EXPECT_EQ(back, stones);
    }

    // No image for boards the layout cannot carry.
    TSelfDefinedData image{};
    image[0] = 7;
    // Boards of 21 lines and of 1 line are refused, and image[0] keeps its 7, so the image is left
    // untouched.
    EXPECT_FALSE(boardview::PackBoardImage(gridWith(21, {}), image));
    EXPECT_FALSE(boardview::PackBoardImage(gridWith(1, {}), image));
    EXPECT_EQ(image[0], 7);
}

TEST(FrameImage, TheLastByteIsAStoneByteOrASizeMarker)
{
    // Among these cases, a last byte from 0 to 42 is stone data of a 19-line board and 101 to 118
    // is a marker for 2 to 19 lines. 43 to 100 and 119 upward carry no size.
    const std::pair<int, int> cases[] = {{0, 19}, {42, 19}, {43, 0}, {63, 0}, {100, 0}, {101, 2},
                                         {112, 13}, {117, 18}, {118, 19}, {119, 0}, {200, 0}, {255, 0}};
    for (const auto& [last, size] : cases) {
        TSelfDefinedData image{};
        image[94] = static_cast<std::uint8_t>(last);
        EXPECT_EQ(boardview::frameBoardSize(image), size) << last;
        records::TSqureBoard grid = gridWith(3, {{0, 0, 1}});
        EXPECT_EQ(boardview::UnpackBoardImage(image, grid), size);
        if (size == 0) {
            EXPECT_EQ(grid, gridWith(3, {{0, 0, 1}})) << "an image of no size leaves the grid alone";
        }
    }
    // A 19-line marker keeps the marker's own points empty; a point value 3 reads as empty.
    TSelfDefinedData image{};
    image[94] = 118;
    // Pair 0 holds 3, which reads as empty, and pair 1 holds 2, stone 2 at row 1, column 0. Under
    // marker 118, pairs 376 to 378 (rows 16 to 18 of column 18) read as empty.
    image[0] = 0x03 | 0x08;
    records::TSqureBoard grid;
    ASSERT_EQ(boardview::UnpackBoardImage(image, grid), 19);
    EXPECT_EQ(grid[0][0], 0);
    EXPECT_EQ(grid[1][0], 2);
    EXPECT_EQ(grid[16][18] + grid[17][18] + grid[18][18], 0);
}

TEST(FrameImage, NumbersAreWrittenIn255ContinuedForm)
{
    // Each 0xFF adds 255, and the first byte below 255 ends the number. 300 = 255 + 45 is FF 2D,
    // 510 is FF FF 00, and negative values write 00.
    const std::pair<int, std::vector<std::uint8_t>> cases[] = {
        {0, {0x00}}, {254, {0xFE}}, {255, {0xFF, 0x00}}, {300, {0xFF, 0x2D}}, {510, {0xFF, 0xFF, 0x00}}, {-3, {0x00}},
    };
    for (const auto& [value, bytes] : cases) {
        std::vector<std::uint8_t> out;
        boardview::writeContinuedNumber(out, value);
        EXPECT_EQ(out, bytes) << value;
        if (value >= 0) {
            // Negative values are checked only against the board's own writer.
            EXPECT_EQ(fixtures::continuedNumber(value), bytes) << value;
        }
    }
}

// 117 bytes: time stamp 16, a black stone at row 0, column 0 (byte 0 = 01, 94 bytes of 00), no
// current move (FF FF), four empty sections.
const std::string kMinimalFrame = "10000000" "01" + std::string(2 * 94, '0') + "FFFF" + std::string(2 * 16, '0');

TEST(FrameLayout, TheMinimalFrame)
{
    const std::vector<std::uint8_t> bytes = bytesOfHex(kMinimalFrame);
    // 4 bytes of time stamp, 95 of image, 2 for the current move and four section lengths of 4
    // bytes each make 117.
    ASSERT_EQ(bytes.size(), 117u);
    EXPECT_EQ(fixtures::frameBytes({.timeStamp = 16, .stones = {{1, 1, 1}}}), bytes);
    const FrameImage frame = decode(bytes);
    EXPECT_EQ(frame.TimeStamp, 16u);
    EXPECT_EQ(frame.board[0], 1);
    // 255 in both column and row stands for no current move.
    EXPECT_EQ(frame.column, 255);
    EXPECT_EQ(frame.row, 255);
    EXPECT_EQ(frame.tool.kind, TDrawingType::tdNothing);
    EXPECT_TRUE(frame.drawings.empty());
    EXPECT_TRUE(frame.marks.empty());
    EXPECT_FALSE(frame.numbers.has_value());
    // Writing the decoded frame gives the same 117 bytes back.
    EXPECT_EQ(encode(frame), bytes);
}

// Frames of the independent writer, read and written again byte for byte, with the edge sizes of each
// section.
TEST(FrameLayout, FramesReadAndWrittenAgainAreTheSame)
{
    // 50 points make a tool section of 1 + 50 * 8 = 401 bytes.
    std::vector<std::pair<float, float>> longStroke;
    for (int k = 0; k < 50; ++k)
        longStroke.push_back({0.1f + 0.01f * static_cast<float>(k), 0.5f - 0.003f * static_cast<float>(k)});
    std::vector<fixtures::FrameMarkSpec> manyMarks;
    // One mark for each letter from a to z, at 3 bytes each, makes 78 bytes.
    for (std::uint8_t k = 0; k < 26; ++k)
        manyMarks.push_back({static_cast<std::uint8_t>('a' + k), static_cast<std::uint8_t>(1 + k % 19), 19});
    std::vector<fixtures::FrameStone> full;
    for (int column = 1; column <= 19; ++column)
        for (int row = 1; row <= 19; ++row)
            full.push_back({column, row, 1 + (column + row) % 2});
    struct Case {
        const char* name;
        FrameSpec spec;
        std::size_t toolBytes;
        std::size_t drawingBytes;
        std::size_t markBytes;
        std::size_t numberBytes;
    };
    // A tool is one kind byte plus 8 bytes per point, so 17 for two points. A drawing also has a
    // 4-byte count: 21 bytes for two points, 37 for four, 53 for six. A mark is 3 bytes. Numbers
    // are the count start and the last number in continued form, then per entry 2 point bytes plus
    // its continued number. So 300 and 510 take 2 + 3, and the entries take 3 + 3 + 4 + 4 + 5.
    const Case cases[] = {
        {"nothing in any section", {.timeStamp = 0xFFFFFFFF}, 0, 0, 0, 0},
        {"a line being drawn", {.column = 4, .row = 16, .tool = 1, .toolPoints = {{0.1f, 0.2f}, {0.3f, 0.4f}}}, 17, 0, 0, 0},
        {"a circle being drawn", {.tool = 2, .toolPoints = {{0, 0}, {0, 0}}}, 17, 0, 0, 0},
        {"a rectangle being drawn", {.tool = 3, .toolPoints = {{0.5f, 0.5f}, {-0.1f, 1.2f}}}, 17, 0, 0, 0},
        {"a stroke of one point and the pointer", {.tool = 4, .toolPoints = {{0.1f, 0.1f}, {0.2f, 0.2f}}}, 17, 0, 0, 0},
        {"a long stroke", {.tool = 4, .toolPoints = longStroke}, 401, 0, 0, 0},
        {"one line drawing", {.drawings = {{1, {{0.1f, 0.1f}, {0.9f, 0.9f}}}}}, 0, 21, 0, 0},
        {"drawings of every kind",
         {.drawings = {{1, {{0.1f, 0.1f}, {0.2f, 0.2f}, {0.3f, 0.3f}, {0.4f, 0.4f}}},
                       {2, {{0.5f, 0.5f}, {0.6f, 0.6f}}},
                       {3, {{0.7f, 0.1f}, {0.8f, 0.2f}}},
                       {4, {{0, 0}, {0.1f, 0}, {0.2f, 0.1f}, {0.3f, 0.3f}, {0.4f, 0.2f}, {0.5f, 0.5f}}}}},
         0, 37 + 21 + 21 + 53, 0, 0},
        {"one mark", {.marks = {{17, 4, 4}}}, 0, 0, 3, 0},
        {"letters, shapes on stones and next-move letters",
         {.stones = {{4, 4, 1}, {16, 16, 2}},
          .marks = {{17, 4, 4}, {33, 16, 16}, {4, 10, 10}, {'a', 3, 3}, {'A', 5, 5}, {'B', 6, 6}}},
         0, 0, 18, 0},
        {"twenty-six letters", {.marks = manyMarks}, 0, 0, 78, 0},
        {"numbers shown but none written", {.numbers = true}, 0, 0, 0, 2},
        {"numbers of every width",
         {.numbers = true,
          .countStart = 300,
          .lastNumber = 510,
          .numbered = {{3, 3, 1}, {15, 15, 254}, {0, 18, 255}, {18, 0, 300}, {18, 18, 510}}},
         0, 0, 0, 2 + 3 + 3 + 3 + 4 + 4 + 5},
        {"a 13-line board to its edges",
         {.boardSize = 13,
          .stones = {{13, 13, 2}, {1, 13, 1}},
          .marks = {{'z', 13, 13}},
          .numbers = true,
          .lastNumber = 2,
          .numbered = {{12, 12, 1}, {12, 0, 2}}},
         0, 0, 3, 8},
        {"the smallest board", {.boardSize = 2, .stones = {{2, 2, 1}}, .marks = {{0, 2, 2}}}, 0, 0, 3, 0},
        {"a full board", {.stones = full}, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> bytes = fixtures::frameBytes(c.spec);
        // 117 is the size of a frame with every section empty, and each section's payload adds to
        // it.
        EXPECT_EQ(bytes.size(), 117 + c.toolBytes + c.drawingBytes + c.markBytes + c.numberBytes);
        const FrameImage frame = decode(bytes);
        EXPECT_EQ(encode(frame), bytes);
        EXPECT_EQ(frame.TimeStamp, c.spec.timeStamp);
        EXPECT_EQ(frame.column, c.spec.column);
        EXPECT_EQ(frame.tool.points.size(), c.spec.toolPoints.size());
        EXPECT_EQ(frame.drawings.size(), c.spec.drawings.size());
        EXPECT_EQ(frame.marks.size(), c.spec.marks.size());
        EXPECT_EQ(frame.numbers.has_value(), c.spec.numbers);
        if (frame.numbers) {
            EXPECT_EQ(frame.numbers->countStart, c.spec.countStart);
            EXPECT_EQ(frame.numbers->lastNumber, c.spec.lastNumber);
            ASSERT_EQ(frame.numbers->entries.size(), c.spec.numbered.size());
            for (std::size_t i = 0; i < c.spec.numbered.size(); ++i)
                EXPECT_EQ(frame.numbers->entries[i].number, c.spec.numbered[i].number);
        }
        records::TSqureBoard grid;
        // Fixture stones are (column, row) counted from 1, while the grid is [row][column] counted
        // from 0.
        ASSERT_EQ(boardview::UnpackBoardImage(frame.board, grid), c.spec.boardSize);
        for (const fixtures::FrameStone& stone : c.spec.stones)
            EXPECT_EQ(grid[static_cast<std::size_t>(stone.row - 1)][static_cast<std::size_t>(stone.column - 1)], stone.colour);
    }
}

TEST(FrameLayout, DamagedFramesAreRefused)
{
    const FrameSpec good{.tool = 1,
                         .toolPoints = {{0.1f, 0.2f}, {0.3f, 0.4f}},
                         .drawings = {{1, {{0.1f, 0.1f}, {0.2f, 0.2f}}}},
                         .marks = {{1, 4, 4}},
                         .numbers = true,
                         .lastNumber = 1,
                         .numbered = {{3, 3, 1}}};
    // Copies the good frame, changes one field of it, and writes it with the fixture writer.
    const auto with = [&](auto change) {
        FrameSpec spec = good;
        change(spec);
        return fixtures::frameBytes(spec);
    };
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"a last byte between stones and markers", with([](FrameSpec& s) { s.lastImageByte = 43; })},
        {"a marker of one line", with([](FrameSpec& s) { s.lastImageByte = 100; })},
        {"a marker of 20 lines", with([](FrameSpec& s) { s.lastImageByte = 119; })},
        {"a negative section", with([](FrameSpec& s) { s.toolBytes = -1; })},
        {"an unknown tool", with([](FrameSpec& s) { s.tool = 5; })},
        {"a line tool of one point", with([](FrameSpec& s) { s.toolPoints.pop_back(); })},
        {"a line tool of three points", with([](FrameSpec& s) { s.toolPoints.push_back({0, 0}); })},
        {"a stroke cut inside a point", with([](FrameSpec& s) { s.tool = 4, s.toolBytes = 13; })},
        {"a stroke of no point", with([](FrameSpec& s) { s.tool = 4, s.toolBytes = 1; })},
        {"a point that is no number", with([](FrameSpec& s) { s.toolPoints[0].first = std::numeric_limits<float>::quiet_NaN(); })},
        {"a point far off the board", with([](FrameSpec& s) { s.toolPoints[1].second = 1e9f; })},
        {"drawing points not in pairs of floats", with([](FrameSpec& s) { s.drawings[0].pointBytes = 12; })},
        {"drawing points beyond the section", with([](FrameSpec& s) { s.drawings[0].pointBytes = 24; })},
        {"an unknown drawing kind", with([](FrameSpec& s) { s.drawings[0].kind = 7; })},
        {"a drawing cut before its count", with([](FrameSpec& s) { s.drawingBytes = 3; })},
        {"an infinite drawing point", with([](FrameSpec& s) {
             s.drawings[0].points[1].first = std::numeric_limits<float>::infinity();
         })},
        {"a mark section of a wrong size", with([](FrameSpec& s) { s.markBytes = 2; })},
        {"a mark in column 0", with([](FrameSpec& s) { s.marks[0].column = 0; })},
        {"a mark below the board", with([](FrameSpec& s) { s.marks[0].row = 20; })},
        {"a mark off a 13-line board", with([](FrameSpec& s) { s.boardSize = 13, s.marks[0].column = 14; })},
        {"a mark code of two digits", with([](FrameSpec& s) { s.marks[0].code = 0x1A; })},
        {"a number off the board", with([](FrameSpec& s) { s.numbered[0].row = 19; })},
        {"a number off a 13-line board", with([](FrameSpec& s) { s.boardSize = 13, s.numbered[0].column = 13; })},
        {"a number cut short", with([](FrameSpec& s) { s.numbered[0].number = 255, s.numberBytes = 4; })},
        {"a numbered point cut short", with([](FrameSpec& s) { s.numberBytes = 3; })},
        {"a number beyond any record", with([](FrameSpec& s) { s.numbered[0].number = 2'000'000; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each damaged frame is followed by a good one, so a count that lies reads into real bytes.
        std::vector<std::uint8_t> bytes = c.bytes;
        const std::vector<std::uint8_t> next = fixtures::frameBytes(good);
        bytes.insert(bytes.end(), next.begin(), next.end());
        platform::MemoryStream in(bytes);
        EXPECT_THROW(boardview::readFrame(in), FrameFormatError);
    }
    // The good frame itself reads.
    EXPECT_NO_THROW(decode(fixtures::frameBytes(good)));
}

TEST(FrameLayout, AStreamThatEndsInsideAFrameIsAReadError)
{
    const std::vector<std::uint8_t> bytes = fixtures::frameBytes(
        {.stones = {{4, 4, 1}}, .tool = 2, .toolPoints = {{0, 0}, {1, 1}}, .drawings = {{4, {{0, 0}, {1, 1}, {0.5f, 0}}}},
         .marks = {{'a', 1, 1}}, .numbers = true, .lastNumber = 300, .numbered = {{0, 0, 300}}});
    // Every prefix shorter than the whole frame, including the empty one, must fail with a stream
    // error rather than a format error.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        platform::MemoryStream in(std::span<const std::uint8_t>(bytes.data(), cut));
        EXPECT_THROW(boardview::readFrame(in), platform::StreamError) << cut;
    }
    // A count that runs past the stream's end is the same.
    platform::MemoryStream in(fixtures::frameBytes({.markBytes = 1'000'000}));
    EXPECT_THROW(boardview::readFrame(in), platform::StreamError);
}

// ---- the board's writer and reader ----

template <typename Tag>
class Frames : public BoardTest<Tag> {
public:
    // Shows a record of the moves, at its last move or where the navigation code takes it.
    std::unique_ptr<Record<Tag::value>> show(const char* moves, int code = 0)
    {
        // The board keeps only a pointer to the record, so the caller must keep the returned
        // record alive.
        auto record = recordOf<Tag::value>(moves);
        this->board().pu = record.get();
        this->board().GotoStep(code);
        return record;
    }
    // Writes what the board shows and reads the frame back with the codec.
    FrameImage written()
    {
        platform::MemoryStream out;
        // index receives the offset where the frame starts in the stream, which is 0 on an empty
        // stream.
        std::int64_t index = -1;
        EXPECT_TRUE(this->board().WriteFrameImageToStream(1234, out, index));
        EXPECT_EQ(index, 0);
        // Rewinds so that the codec reads the frame from its first byte, time stamp included.
        out.seek(0);
        return boardview::readFrame(out);
    }
};
TYPED_TEST_SUITE(Frames, BothVariants, VariantNames);

TYPED_TEST(Frames, AFrameOfTheSetupPosition)
{
    constexpr Variant V = TestFixture::V;
    auto record = recordOf<V>("B[DD];W[QQ];");
    record->InitStep()->GraphStr = "2CC";
    record->InitDrawing() = {{TDrawingType::tdCircle, {{0.1f, 0.1f}, {0.2f, 0.2f}}}};
    record->CurrentStep->GraphStr = "0DD";
    // On the setup position, the frame takes the setup step's marks and drawings, not the current
    // step's "0DD".
    record->isOnInit = true;
    auto& b = this->board();
    b.pu = record.get();
    const FrameImage frame = this->written();
    EXPECT_EQ(frame.TimeStamp, 1234u);
    EXPECT_EQ(frame.column, 255);
    EXPECT_EQ(frame.row, 255);
    EXPECT_EQ(frame.drawings, record->InitDrawing());
    // "2CC" becomes code 2 at column 3, row 3, counted from 1.
    EXPECT_EQ(frame.marks, (std::vector<boardview::FrameMark>{{2, 3, 3}}));
    EXPECT_FALSE(frame.numbers.has_value());
}

TYPED_TEST(Frames, AFrameOfAMoveWithMarksVariationsToolAndNumbers)
{
    // On DD: a next move QQ, variations starting at EE and at a pass (which gets no letter), then FF.
    auto record = this->show("B[DD]<V W[EE];/V><V W[WW];/V><V W[FF];/V>;W[QQ];", -4);
    auto& b = this->board();
    auto* dd = record->GetCurrentStep();
    ASSERT_EQ(dd->x, 4);
    // A triangle on the black stone, a letter on an empty point, marks the reader could not name.
    dd->GraphStr = "1DDaCC5EE9ZZ?KK";
    dd->DrawingData = {{TDrawingType::tdLine, {{0.25f, 0.25f}, {0.5f, 0.75f}}}};
    b.DrawingType = TDrawingType::tdLine;
    b.SetWriteCount(true);
    const FrameImage frame = this->written();
    EXPECT_EQ(frame.column, 4);
    EXPECT_EQ(frame.row, 4);
    // The triangle on the black stone at DD is written as 17, and code 5 is kept as given. 9ZZ,
    // which is off the board, and ?KK are left out. The next move QQ gets A, and the variations at
    // EE and FF get B and C.
    EXPECT_EQ(frame.marks, (std::vector<boardview::FrameMark>{
                               {17, 4, 4}, {'a', 3, 3}, {5, 5, 5}, {'A', 16, 16}, {'B', 5, 5}, {'C', 6, 6}}));
    EXPECT_EQ(frame.drawings, dd->DrawingData);
    // The line tool with no button down is still in the frame.
    EXPECT_EQ(frame.tool.kind, TDrawingType::tdLine);
    EXPECT_EQ(frame.tool.points.size(), 2u);
    ASSERT_TRUE(frame.numbers.has_value());
    // So far only DD is numbered, as move 1 at column and row 3, counted from 0.
    EXPECT_EQ(frame.numbers->lastNumber, 1);
    EXPECT_EQ(frame.numbers->entries, (std::vector<boardview::FrameNumber>{{3, 3, 1}}));

    // A free-hand stroke in the making: its points, then the pointer.
    b.DrawingType = TDrawingType::tdFree;
    // FSegment holds the stroke's points, and the pointer position is added as the last tool
    // point.
    b.FSegment = {{0.1f, 0.1f}, {0.2f, 0.2f}};
    b.MouseRealPos = {0.3f, 0.3f};
    EXPECT_EQ(this->written().tool.points,
              (std::vector<records::TRealPoint>{{0.1f, 0.1f}, {0.2f, 0.2f}, {0.3f, 0.3f}}));
    b.FSegment.clear();
    // With no points collected, the free-hand tool writes no tool at all.
    EXPECT_EQ(this->written().tool.kind, TDrawingType::tdNothing);
}

// A listening lesson shows the letters the frame carries, so they must be the letters the board drew.
TEST(PlayFrames, VariationLettersAreTheBoardsLetters)
{
    const struct {
        const char* moves;
        std::vector<boardview::FrameMark> letters;
    } cases[] = {
        // The next move is a pass: it shows no letter but uses A up.
        {"B[DD]<V W[EE];/V>;W[WW];", {{'B', 5, 5}}},
        // A variation opening with a pass shows none and uses none up.
        {"B[DD]<V W[WW];/V><V W[FF];/V>;W[EE];", {{'A', 5, 5}, {'B', 6, 6}}},
        // A variation on the next move's point, or on a point already lettered, is not lettered twice.
        {"B[DD]<V W[EE];/V><V W[FF];/V><V W[FF];/V><V W[GG];/V>;W[EE];", {{'A', 5, 5}, {'B', 6, 6}, {'C', 7, 7}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.moves);
        Harness<Variant::Play> h;
        auto& b = *h.board;
        auto record = recordOf<Variant::Play>(c.moves);
        record->CurrentStep = record->Content()->CurrentSub()->HeadNode();
        b.pu = record.get();
        b.GotoStep(0);
        std::vector<boardview::FrameMark> drawn;
        const auto texts = h.lastRedraw(Kind::FillText);
        // CurrentWritedStr holds two coordinate strings for each letter drawn, in the order the
        // letters were drawn.
        ASSERT_EQ(b.CurrentWritedStr.size(), 2 * texts.size());
        for (std::size_t i = 0; i < texts.size(); ++i)
            drawn.push_back({static_cast<std::uint8_t>(texts[i].text.at(0)),
                             static_cast<std::uint8_t>(records::CorStrToNum(b.CurrentWritedStr[2 * i])),
                             static_cast<std::uint8_t>(records::CorStrToNum(b.CurrentWritedStr[2 * i + 1]))});
        EXPECT_EQ(drawn, c.letters);

        platform::MemoryStream out;
        std::int64_t index = -1;
        ASSERT_TRUE(b.WriteFrameImageToStream(0, out, index));
        out.seek(0);
        std::vector<boardview::FrameMark> written;
        // Only capital letters are compared, and the frame's other marks are ignored here.
        for (const auto& mark : boardview::readFrame(out).marks)
            if (mark.code >= 'A' && mark.code <= 'Z')
                written.push_back(mark);
        EXPECT_EQ(written, c.letters);
    }
}

TYPED_TEST(Frames, NumbersAreWrittenColumnByColumn)
{
    auto record = this->show("B[DQ];W[QD];B[DD];");
    auto& b = this->board();
    b.SetWriteCount(true);
    // CountStart 2 is written as the frame's count start, while the entries keep the plain move
    // numbers 1 to 3.
    b.CountStart = 2;
    const FrameImage frame = this->written();
    ASSERT_TRUE(frame.numbers.has_value());
    EXPECT_EQ(frame.numbers->countStart, 2);
    EXPECT_EQ(frame.numbers->lastNumber, 3);
    // Column D (rows 4, then 16), then column Q; rows and columns from 0.
    EXPECT_EQ(frame.numbers->entries,
              (std::vector<boardview::FrameNumber>{{3, 3, 3}, {15, 3, 1}, {3, 15, 2}}));
}

TYPED_TEST(Frames, WritingOnBoardsOfOtherSizes)
{
    constexpr Variant V = TestFixture::V;
    auto record = recordOf<V>("B[AA];W[HH];B[JJ];W[AJ];");
    auto& b = this->board();
    b.SetBoardsize(9);
    b.pu = record.get();
    b.GotoStep(0);
    platform::MemoryStream out;
    // Six bytes already in the stream put the frame at offset 6, which is what index reports.
    out.writeExact(std::string("lesson"));
    std::int64_t index = -1;
    ASSERT_TRUE(b.WriteFrameImageToStream(7, out, index));
    EXPECT_EQ(index, 6);
    out.seek(index);
    const FrameImage frame = boardview::readFrame(out);
    // A 9-line board carries the marker 99 + 9 = 108 in its last image byte.
    EXPECT_EQ(frame.board[94], 108);
    records::TSqureBoard grid;
    ASSERT_EQ(boardview::UnpackBoardImage(frame.board, grid), 9);
    records::TSqureBoard shown;
    b.selfBoard->CopyBoardOut(shown);
    EXPECT_EQ(grid, shown);

    // 21 lines do not fit a frame; neither does a board without a record.
    b.SetBoardsize(21);
    const std::int64_t end = out.size();
    EXPECT_FALSE(b.WriteFrameImageToStream(8, out, index));
    b.SetBoardsize(19);
    b.pu = nullptr;
    EXPECT_FALSE(b.WriteFrameImageToStream(8, out, index));
    // Refused writes add no bytes and leave index at the previous frame.
    EXPECT_EQ(out.size(), end);
    EXPECT_EQ(index, 6);
}

TYPED_TEST(Frames, AFrameReadIsShownAndTheRecordStays)
{
    constexpr Variant V = TestFixture::V;
    // A board showing a record writes a frame; another board, on another record, shows it.
    auto source = recordOf<V>("B[DD];W[QQ];B[DE];W[CC];");
    Harness<V> writer;
    writer.board->pu = source.get();
    writer.board->GotoStep(0);
    writer.board->SetWriteCount(true);
    source->CurrentStep->GraphStr = "aKK3DD";
    source->CurrentStep->DrawingData = {{TDrawingType::tdLine, {{0.1f, 0.1f}, {0.5f, 0.5f}}}};
    platform::MemoryStream stream;
    std::int64_t index = 0;
    ASSERT_TRUE(writer.board->WriteFrameImageToStream(40, stream, index));

    auto record = this->show("B[PP];");
    record->CurrentStep->GraphStr = "bAA";
    auto& b = this->board();
    this->h.log.clear();
    // Skips the 4-byte time stamp. ReadFrameImageFromStream starts after it and reads to the end
    // of the frame.
    stream.seek(4);
    ASSERT_TRUE(b.ReadFrameImageFromStream(stream));
    EXPECT_EQ(stream.position(), stream.size());
    // The position and the numbers come from the frame, yet the record stays on its own move PP,
    // column 15.
    EXPECT_EQ(b.GetPositionStr(), writer.board->GetPositionStr());
    EXPECT_EQ(b.NewNumericBoard->Board, writer.board->NewNumericBoard->Board);
    // lastNumber is 4, from the writer's four moves, and the frame switches numbering on.
    EXPECT_EQ(b.NewNumericBoard->lastNumber, 4);
    EXPECT_TRUE(b.WriteCount());
    EXPECT_EQ(record->GetCurrentStep()->x, 15);

    // Drawn over the stones and under the record's own marks: the frame's drawing in blue, its marks,
    // then the record's mark, then the numbers.
    std::vector<std::string> order;
    for (const DrawCommand& c : this->h.lastRedraw()) {
        if (c.kind == Kind::DrawBitmap && (c.bitmap == &this->h.black || c.bitmap == &this->h.white))
            order.push_back("stone");
        else if (c.kind == Kind::DrawLine && c.opacity == 0.8f && c.stroke.colour == boardview::colours::kBlue)
            order.push_back("drawing");
        else if (c.kind == Kind::FillText)
            order.push_back(c.text);
    }
    // Four stones, one drawn line, the letters a and b and four numbers make 11. The numbers come
    // in no fixed order among themselves, so they are sorted before comparing.
    ASSERT_EQ(order.size(), 11u);
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 7),
              (std::vector<std::string>{"stone", "stone", "stone", "stone", "drawing", "a", "b"}));
    std::sort(order.begin() + 7, order.end());
    EXPECT_EQ(std::vector<std::string>(order.begin() + 7, order.end()), (std::vector<std::string>{"1", "2", "3", "4"}));
    // The drawing's line and the two of the frame's diagonal cross.
    EXPECT_EQ(this->h.lastRedraw(Kind::DrawLine).size(), 3u);
}

TYPED_TEST(Frames, NumbersOnceBroughtStayOn)
{
    auto& b = this->board();
    // CountStart is 0 here, and the first frame's count start of 7 must not replace it.
    b.CountStart = 0;
    platform::MemoryStream stream(fixtures::frameStream({
        {.stones = {{4, 4, 1}, {5, 5, 2}},
         .numbers = true,
         .countStart = 7,
         .lastNumber = 2,
         .numbered = {{3, 3, 1}, {4, 4, 2}}},
        {.stones = {{4, 4, 1}, {5, 5, 2}, {6, 6, 1}}},
        {.stones = {{4, 4, 1}}, .numbers = true, .lastNumber = 9},
    }));
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        // Skips each frame's 4-byte time stamp. The reader stops at the end of each frame, so the
        // next skip lands on the next time stamp.
        stream.seek(stream.position() + 4);
        ASSERT_TRUE(b.ReadFrameImageFromStream(stream));
        EXPECT_TRUE(b.WriteCount());
        EXPECT_EQ(b.CountStart, 0) << "the frame's count start is not taken";
        // A frame without numbered points leaves the numbers as they are.
        EXPECT_EQ(b.NewNumericBoard->Board[4][4], 2);
        EXPECT_EQ(b.NewNumericBoard->lastNumber, 2);
    }
    // The last frame keeps only the stone at (4, 4), which is numbered 1. Number 2 sits on (5, 5),
    // which is now empty, so only "1" is drawn.
    EXPECT_EQ(testsupport::textsOf(this->h.lastRedraw()), (std::vector<std::string>{"1"}));
}

TEST(PlayFrames, ASizeMarkerResizesTheBoardAndTheRecord)
{
    Harness<Variant::Play> h;
    auto record = recordOf<Variant::Play>("B[DD];");
    h.board->pu = record.get();
    h.board->GotoStep(0);
    // A 13-line frame: the play board takes the marker's size and resizes the record along with
    // it.
    platform::MemoryStream stream(fixtures::frameBytes({.boardSize = 13, .stones = {{13, 13, 2}, {1, 1, 1}}}));
    stream.seek(4);
    ASSERT_TRUE(h.board->ReadFrameImageFromStream(stream));
    EXPECT_EQ(h.board->BoardSize(), 13);
    EXPECT_EQ(record->BoardSize, 13);
    EXPECT_EQ(h.board->selfBoard->BoardSize(), 13);
    EXPECT_EQ(stoneAt(*h.board, "NN"), 2);
    EXPECT_EQ(stoneAt(*h.board, "AA"), 1);
    EXPECT_EQ(stoneAt(*h.board, "DD"), 0);
    EXPECT_EQ(record->GetCurrentStep()->x, 4);
}

template <typename Tag>
using RefusedFrames = Frames<Tag>;
TYPED_TEST_SUITE(RefusedFrames, BothVariants, VariantNames);

TYPED_TEST(RefusedFrames, LeaveTheBoardAndTheStreamAsTheyWere)
{
    auto record = this->show("B[DD];W[QQ];");
    auto& b = this->board();
    b.SetWriteCount(true);
    const std::string position = b.GetPositionStr();
    const auto numbers = b.NewNumericBoard->Board;
    const int repaints = this->h.controls.repaints;

    // A mark at row 20, a numbers section one byte short, and a last image byte of 50, which
    // carries no size, are each refused.
    std::vector<std::vector<std::uint8_t>> refused = {
        fixtures::frameBytes({.stones = {{1, 1, 1}}, .marks = {{'a', 20, 1}}}),
        fixtures::frameBytes({.stones = {{1, 1, 1}}, .numbers = true, .numbered = {{0, 0, 1}}, .numberBytes = 3}),
        fixtures::frameBytes({.lastImageByte = 50}),
    };
    // The problem board shows frames of its own size only.
    if constexpr (TestFixture::V == Variant::Problem)
        refused.push_back(fixtures::frameBytes({.boardSize = 13, .stones = {{1, 1, 1}}}));
    for (const auto& bytes : refused) {
        platform::MemoryStream stream(bytes);
        stream.seek(4);
        EXPECT_FALSE(b.ReadFrameImageFromStream(stream));
        // A refused frame returns the stream to where the read began and changes neither the
        // position nor the numbers.
        EXPECT_EQ(stream.position(), 4);
        EXPECT_EQ(b.GetPositionStr(), position);
        EXPECT_EQ(b.NewNumericBoard->Board, numbers);
        EXPECT_EQ(b.BoardSize(), 19);
    }
    // Refused frames cause no repaint.
    EXPECT_EQ(this->h.controls.repaints, repaints);
    // Shown once, and again only after a frame was shown.
    EXPECT_EQ(this->messages.messages(), (std::vector<std::string>{"Error in ReadFrameImageFromStream"}));

    // A stream that ends inside the frame: the read error reaches the caller, nothing changes.
    const std::vector<std::uint8_t> good = fixtures::frameBytes({.stones = {{1, 1, 1}}, .marks = {{'a', 2, 2}}});
    platform::MemoryStream cut(std::span<const std::uint8_t>(good.data(), good.size() - 1));
    cut.seek(4);
    // A stream that ends early throws from the read itself, yet the stream is back at 4 afterwards
    // and the position is unchanged.
    EXPECT_THROW(b.ReadFrameImageFromStream(cut), platform::StreamError);
    EXPECT_EQ(cut.position(), 4);
    EXPECT_EQ(b.GetPositionStr(), position);

    platform::MemoryStream whole(good);
    whole.seek(4);
    EXPECT_TRUE(b.ReadFrameImageFromStream(whole));
    EXPECT_EQ(stoneAt(b, "AA"), 1);
    platform::MemoryStream bad(refused.front());
    bad.seek(4);
    EXPECT_FALSE(b.ReadFrameImageFromStream(bad));
    // Once a good frame has been shown, the next refusal reports again, which makes two messages.
    EXPECT_EQ(this->messages.messages().size(), 2u);
}

TYPED_TEST(Frames, DeadMarksGoWithThePositionAFrameReplaces)
{
    auto record = this->show("B[DD];W[QQ];");
    auto& b = this->board();
    this->listen();
    // Marks QQ dead, so one white stone counts as dead and the removal can be undone.
    b.DoRemove(1, "QQ");
    ASSERT_EQ(b.WhiteDead(), 1);
    platform::MemoryStream stream(fixtures::frameBytes({.stones = {{1, 1, 1}}}));
    stream.seek(4);
    ASSERT_TRUE(b.ReadFrameImageFromStream(stream));
    // The frame replaces the position, so the dead marks and their undo go with it.
    EXPECT_FALSE(b.CanUnRemove());
    EXPECT_EQ(b.WhiteDead(), 0);
    EXPECT_EQ(stoneAt(b, "QQ"), 0);
    EXPECT_EQ(stoneAt(b, "AA"), 1);
}

TYPED_TEST(Frames, PixelPositionsOfPointTexts)
{
    // Cell 20 on a 19-line board of 400 pixels: d = round(9.8) = 10.
    struct Case {
        const char* text;
        int x;
        int y;
    };
    // Number rows count from the top, with D4 at y 80 and T19 at 380. Letter rows count from the
    // bottom, with DD at 320 and AA at 380. Texts that name no point give (0, 0), overwriting the
    // -1s.
    const Case cases[] = {
        {"", 0, 0}, {"D4", 80, 80}, {"DD", 80, 320}, {"T19", 380, 380}, {"AA", 20, 380}, {"00", 0, 0},
    };
    auto& b = this->board();
    b.SelfDraw();
    for (const Case& c : cases) {
        boardview::IntPoint p{-1, -1};
        b.GetSPosition(c.text, p);
        EXPECT_EQ(p.x, c.x) << c.text;
        EXPECT_EQ(p.y, c.y) << c.text;
    }
}

}  // namespace
}  // namespace boardtest
