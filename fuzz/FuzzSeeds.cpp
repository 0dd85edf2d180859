// Writes small valid inputs for each fuzz target into OUTDIR/<target>/.
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "installer/PayloadWriter.h"
#include "platform/core/Stream.h"
#include "platform/core/TextCodec.h"
#include "platform/core/Zlib.h"
#include "tools/fixtures/BoardFrameWriter.h"
#include "tools/fixtures/ListeningLessonWriter.h"
#include "tools/fixtures/MediaWriter.h"
#include "tools/fixtures/PackageWriter.h"
#include "tools/fixtures/RecordFileWriter.h"
#include "tools/fixtures/TimedEventWriter.h"

namespace {

// Creates the folder and any missing parents before writing, and create_directories does nothing
// for folders that already exist, so each seed function can pass a fresh target path and several
// seeds can share one folder.
void writeSeed(const std::filesystem::path& dir, const std::string& name, const std::vector<std::uint8_t>& bytes)
{
    std::filesystem::create_directories(dir);
    platform::writeWholeFile((dir / name).string(), bytes);
}

// Three packages: one with no entries, one with a version number, a config text, a subfolder path
// and entry names in Chinese characters, and one whose entry has a seventy-character name and a
// 3000-byte body.
void packageSeeds(const std::filesystem::path& dir)
{
    fixtures::PackageWriter empty;
    writeSeed(dir, "empty", empty.build());

    fixtures::PackageWriter small;
    small.version = 3;
    small.add("config.txt", "name=1\r\nbg=back.png\r\n");
    // Entry names use backslashes as path separators and the index text uses CRLF line ends, so
    // the reader meets both.
    small.add("sub\\index.txt", "1.png\r\n2.png");
    small.add("棋谱\\题目一.sgf", "(;SZ[19];B[pd];W[dp])");
    writeSeed(dir, "small", small.build());

    fixtures::PackageWriter longName;
    longName.add(std::string(70, 'n') + ".txt", std::string(3000, 'z'));
    writeSeed(dir, "long-name", longName.build());
}

// Copies every byte from begin to end, so zero bytes inside the string, added with += '\0' or kept
// by the s literal suffix, reach the file instead of ending the text.
void writeSeed(const std::filesystem::path& dir, const std::string& name, const std::string& text)
{
    writeSeed(dir, name, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// First byte: board size - 1; then a move text.
void moveNumberSeeds(const std::filesystem::path& dir)
{
    // std::string(1, 18) is a one-byte string holding the value 18, which the target reads as
    // board size minus one, giving a board of 19.
    writeSeed(dir, "game", std::string(1, 18) + "B[DD];W[PP];B[WW];W[DD]<C note/C><T ADD/T>;B[Z4];W[QQ];");
    writeSeed(dir, "legacy", std::string(1, 18) + "B[DD];B[VV]2<V W[EE];/V><V W[FF];/V>;W[GG];B[XX]1<V B[CC];/V>;");
    // A first byte of 20 gives a board of 21, and the text stops inside a move ("B[CC"), so the
    // reader meets a move that is never closed.
    writeSeed(dir, "big-board", std::string(1, 20) + "B[VV];W[AV];\r\nB[VA];W[CC];B[CC");
}

// Board size - 1, rule; then operations of four bytes: kind, x, y, colour | way << 2 | answer << 4.
void rulesModelSeeds(const std::filesystem::path& dir)
{
    // The two header bytes give board size 5 and rule 0. Each triple becomes a kind-0 operation
    // whose last byte follows the layout above: {2, 1, 1 | 4} gives the byte 5, which is colour 1
    // and way 1.
    std::vector<std::uint8_t> capture = {4, 0};
    for (const auto& [x, y, c] : std::vector<std::array<int, 3>>{
             {1, 0, 1}, {2, 0, 2}, {0, 1, 1}, {1, 1, 2}, {2, 2, 1}, {3, 1, 2}, {1, 2, 1}, {2, 1, 1 | 4}})
        capture.insert(capture.end(), {0, static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                                       static_cast<std::uint8_t>(c)});
    // Five more four-byte operations (kinds 3, 4, 7, 5 and 6) follow the placed stones; 20 bytes
    // in all, so the input still splits into whole operations.
    capture.insert(capture.end(), {3, 1, 1, 2, 4, 0, 1, 0, 7, 0, 0, 0, 5, 1, 2, 0, 6, 0, 0, 0});
    writeSeed(dir, "capture-and-count", capture);

    // Board size 19 and rule 1, then five four-byte operations; the kind byte of the last one has
    // its high bit set on top of 6.
    std::vector<std::uint8_t> handicap = {18, 1, 0, 9, 231, 1, 3, 4, 4, 6, 4, 3, 3, 1, 7, 0, 0, 0, 6 | 0x80, 0, 0, 0};
    writeSeed(dir, "handicap", handicap);

    // Board size 9 and rule 0, one operation of kind 8, then a 16-byte marking text appended after
    // it.
    std::vector<std::uint8_t> marking = {8, 0, 8, 20, 0, 0};
    const std::string text = "C3;B3;D3;B|E4;W|";
    marking.insert(marking.end(), text.begin(), text.end());
    writeSeed(dir, "marking-text", marking);
}

// These inputs have no header byte: the whole file is the move text.
void moveTextSeeds(const std::filesystem::path& dir)
{
    writeSeed(dir, "line", "B[DD];W[QQ];B[WW];W[Z4];B[DDWAAWBB];\r\n");
    writeSeed(dir, "tags", "B[DD]<C 好手 <注意>/C><G ADBQ/G><T ADDBQQ/T><E 1/E><P 选A/P>;W[QQ]<E 3/E>;");
    writeSeed(dir, "variations",
              "B[DD]<V W[QQ]<V B[RR];/V>;B[CC];/V><V W[PP]<C v/C>;/V>;W[EE];B[FF]<V W[GG];/V>;");
    writeSeed(dir, "root", "B[DD];W[QQ];\r\n<M B[DD];B[EE];/M>\r\n<R B[DD];W[FF];/R>\r\n<R B[DD];W[GG];/R>\r\n");
    writeSeed(dir, "legacy", "B[DD];W[VV]2<V B[EE];/V><V B[FF];/V>;B[GG];W[XX]1<V B[HH];/V>;");
    // A move whose D tag points at a drawing block after the zero byte: one line drawing.
    std::string withDrawing = "B[DD]<D 0/D>;W[EE]<D 1/D>;";
    // The zero byte ends the move text, and the bytes after it form the drawing block that the D
    // tags point into.
    withDrawing += '\0';
    // A drawing block of 25 raw bytes, laid down by hand rather than built with
    // fixtures::drawingBlock.
    const std::uint8_t block[] = {21, 0, 0, 0, 1, 16, 0, 0, 0, 0xcd, 0xcc, 0xcc, 0x3d, 0xcd, 0xcc, 0x4c, 0x3e,
                                  0x9a, 0x99, 0x99, 0x3e, 0xcd, 0xcc, 0xcc, 0x3e};
    // Appending with an explicit length copies all 25 bytes, including the zeros, which an append
    // of a C string would cut at the first zero.
    withDrawing.append(reinterpret_cast<const char*>(block), sizeof block);
    writeSeed(dir, "drawing", withDrawing);
}

// Turns a text into its raw bytes for the byte-vector overload of writeSeed.
std::vector<std::uint8_t> bytesOf(std::string_view text)
{
    return {text.begin(), text.end()};
}

// Drawing data with two blocks (offsets 0 and 29) and the record text whose D tags use them.
std::vector<std::uint8_t> seedDrawings()
{
    // The second block is appended straight after the first, so it starts at the first block's
    // length.
    std::vector<std::uint8_t> data = fixtures::drawingBlock({{.kind = 1, .points = {{0.1f, 0.2f}, {0.3f, 0.4f}}}});
    const auto second = fixtures::drawingBlock({{.kind = 4}, {.kind = 2, .points = {{0.5f, 0.5f}, {0.7f, 0.7f}}}});
    data.insert(data.end(), second.begin(), second.end());
    return data;
}

// A full record text with header fields, a setup line with its own tags, moves carrying comments,
// marks, a drawing index and a variation, then M and R blocks. The record-file seeds and the
// record-text seeds both use it.
std::string seedRecordText()
{
    return fixtures::recordText({.copyRight = "版权", .matchName = "名人战", .whitePlayer = "李昌镐[9段]",
                                 .blackPlayer = "曹薰铉", .size = "19", .type = "2",
                                 .init = "I[00BAAWBB]<C 黑先/C><G ADD/G><T ACC/T><D 25/D>",
                                 .steps = "B[DD]<C 好棋 <注>/C><T 3EE/T><D 0/D><E 1/E><V W[PP];B[CC];/V>;W[WW];B[Z4];\r\n"
                                          "<M B[DD];W[QQ]<D 25/D>;/M>\r\n<R B[DD];W[FF];/R>\r\n"});
}

void recordFileSeeds(const std::filesystem::path& dir)
{
    // A record file built with the fixture's default text and no drawing data.
    writeSeed(dir, "golden", fixtures::recordFile({.text = fixtures::recordText({})}));
    writeSeed(dir, "drawings", fixtures::recordFile({.drawingData = seedDrawings(), .text = seedRecordText()}));
    // The same content as "drawings", with only the magic number changed to 2000.
    writeSeed(dir, "ansi", fixtures::recordFile({.magic = 2000, .drawingData = seedDrawings(), .text = seedRecordText()}));
    // The record text names a side file through its link field.
    writeSeed(dir, "side-file-link", fixtures::recordFile({.text = fixtures::recordText({.link = "side.dat"})}));
    // No drawingData is given here, while drawingLength is set to 1000.
    writeSeed(dir, "lying-length", fixtures::recordFile({.text = seedRecordText(), .drawingLength = 1000}));
    // The line text is converted to code page 936 before it is written, so the loader reads GBK
    // bytes rather than UTF-8; the first argument supplies the eleven header fields.
    writeSeed(dir, "line-text",
              bytesOf(platform::utf8ToCp936(fixtures::lineText(
                  {"19", "2024", "白", "黑", "", "", "名人战", "", "1", "0", ""}, "B[DD];W[VV]1<V B[EE];/V>;\r\nW[FF];"))));
    // Four leading bytes go in front of a line text whose eleven header fields are all empty.
    std::vector<std::uint8_t> unread = {0xA0, 0x0F, 0, 0};
    const std::string lines = fixtures::lineText({"", "", "", "", "", "", "", "", "", "", ""}, "B[DD];");
    unread.insert(unread.end(), lines.begin(), lines.end());
    writeSeed(dir, "4000", unread);
}

// The record text, a zero byte, then the drawing data.
void recordTextSeeds(const std::filesystem::path& dir)
{
    // Appending from iterators copies each drawing byte as a char after the zero separator,
    // including any zero bytes inside the blocks.
    std::string withDrawings = seedRecordText();
    withDrawings += '\0';
    const auto drawings = seedDrawings();
    withDrawings.append(drawings.begin(), drawings.end());
    writeSeed(dir, "full", withDrawings);
    // The smallest form: a board element of size 9 and one move inside a CDATA section.
    writeSeed(dir, "minimal", std::string("<Board size=\"9\" /><Steps> <![CDATA[B[CC];]]></Steps>"));
    // Only the setup line is given, and the steps are empty.
    writeSeed(dir, "setup-only", fixtures::recordText({.init = "I[00BAAWBB]<C x/C>", .steps = ""}));
}

// main writes this same set into two folders, for the normal and the large SGF import targets.
void sgfSeeds(const std::filesystem::path& dir)
{
    // A problem tree with setup stones, triangle, cross and label marks, and nested variations.
    writeSeed(dir, "problem",
              std::string("(;GM[1]FF[4]SZ[19]AB[aa][bb]AW[cc]C[黑先活]TR[dd](;B[ee]C[正解]MA[ff];W[gg]LB[hh:A])"
                          "(;B[ii];W[jj](;B[kk])(;B[ll]C[失败])))"));
    // Exercises an empty move, W[tt], a comment with an escaped closing bracket, quotes and angle
    // brackets, and a compressed point range on a move.
    writeSeed(dir, "game", std::string("(;SZ[13]CA[UTF-8]PB[Gu Li]PW[Lee]RE[B+R]C[Game];B[dd];W[jj];B[];W[tt];"
                                       "C[note (a); \"b\" <c> \\] d];B[aa:cc])"));
    // Converted to code page 936, so the file holds GBK bytes with no CA property; it also holds
    // label and compressed-range properties.
    writeSeed(dir, "gbk", platform::utf8ToCp936("(;SZ[9]AB[aa:cc]C[中文]LB[dd:a][ee:1];W[ii]N[答案])"));
    // The CA property names HZ encoding, and the player names use its ~{ and ~} shift sequences.
    writeSeed(dir, "hz", std::string("(;CA[hz-gb-2312]PB[~{@n2}~}]PW[~{;F~}]AB[aa](;B[bb]))"));
    // Charsets of other files (bytes from iconv): EUC-KR whose pairs are also UTF-8 (9段), code page 949
    // in a file that says UTF-8 (이세돌), Big5 with kana in the ETEN rows (ヨダ), Shift_JIS (井山), and
    // FF[3] long names.
    writeSeed(dir, "euckr", std::string("(;CA[EUC-KR]PB[9\xD3\xAB]AW[cq]AB[cr];B[bs];W[cs])"));
    writeSeed(dir, "cp949", std::string("(;CA[UTF-8]PW[\xC0\xCC\xBC\xBC\xB5\xB9]PL[W]AB[cr];W[bs])"));
    writeSeed(dir, "big5", std::string("(;CA[Big5]C[\xC7\xE4\xC7\xBC\xA1\x5D]AB[aa](;B[bb]))"));
    writeSeed(dir, "sjis", std::string("(;CA[Shift_JIS]PB[\x88\xE4\x8E\x52]AB[aa];B[bb])"));
    writeSeed(dir, "ff3", std::string("(;GaMe[1]SiZe[9]AddBlack[cc]Comment[old];Black[ee];White[dd])"));
    // A little-endian UTF-16 byte order mark, then each ASCII character followed by a zero byte,
    // which gives "(;AB[aa];B[bb])" in UTF-16LE.
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("(;AB[aa];B[bb])")) {
        utf16 += c;
        utf16 += '\0';
    }
    writeSeed(dir, "utf16", utf16);
}

// Board size - 1, view width - 20, then fields separated by 0x01: record text, marks, position text,
// second position text, chosen points, drawing points.
void boardViewSeeds(const std::filesystem::path& dir)
{
    // Two header bytes, then the fields joined by 0x01 with no separator before the first one. For
    // example, {"a", "b"} gives size, width, 'a', 0x01, 'b'. A field that held 0x01 itself would
    // be split in two by the target.
    const auto seed = [](int sizeLess1, int width, std::vector<std::string> fields) {
        std::string bytes = {static_cast<char>(sizeLess1), static_cast<char>(width)};
        for (std::size_t i = 0; i < fields.size(); ++i)
            bytes += (i ? "\x01" : "") + fields[i];
        return bytes;
    };
    // Board 19, view width 220; the last field is ten bytes, so the target makes five drawing
    // points and picks drawing type 10 % 5 = 0.
    writeSeed(dir, "game", seed(18, 200, {"B[DD];W[PQ];B[QD]<V W[DP];/V><V W[WW];/V>;W[DP];", "1DD0PQ2QD3AA4TTaCCbDC",
                                         "B[DD];W[PQ];", "B[DD];W[PQ];{B[QD];W[DP];}", "DDPQ", "ABCDEFGHIJ"}));
    // Board 9, width 120. The four drawing bytes give type 4 % 5 = 4 and two points; 0x10 / 128 =
    // 0.125 and 0x20 / 128 = 0.25 make the first point (0.125, 0.25).
    writeSeed(dir, "small", seed(8, 100, {"B[CC];W[Z4];B[WW];W[XX];B[VV];", "0CC1JJ", "{B[CC];W[DD];}", "", "CC",
                                         "\x10\x20\x30\x40"}));
    // Board 21, width 250; the empty drawing field gives type 0 and no points.
    writeSeed(dir, "big", seed(20, 230, {"B[VV];W[AV];B[VA];", "0VV1AV", "B[VV];W[AA];", "B[VV];W[AA];B[Zx];", "VV",
                                         ""}));
}

// Board size - 1, host habits, then operations of four bytes: kind, a, b, c (see BoardInputFuzz.cpp).
void boardInputSeeds(const std::filesystem::path& dir)
{
    struct Op {
        std::uint8_t kind, a, b, c;
    };
    // Like the board view seed, but each operation adds exactly four bytes. The habits byte picks
    // the host replies in the target: 0x1F sets bits 1 to 16, which turns on replies by move, by
    // navigation, by size change, by mark deletion and by undo.
    const auto seed = [](int sizeLess1, int habits, std::initializer_list<Op> ops) {
        std::string bytes = {static_cast<char>(sizeLess1), static_cast<char>(habits)};
        for (const Op& op : ops)
            bytes += std::string{static_cast<char>(op.kind), static_cast<char>(op.a), static_cast<char>(op.b),
                                 static_cast<char>(op.c)};
        return bytes;
    };
    // Points of the move texts: index 3 is D, 15 is Q (see the letter table of the target).
    writeSeed(dir, "moves", seed(18, 0x1F, {{0, 3, 3, 0}, {0, 15, 15, 1}, {0, 3, 15, 0}, {1, 4, 0, 0}, {0, 15, 3, 1},
                                            {1, 3, 0, 0}, {2, 0, 0, 0}, {1, 5, 0, 0}, {0, 22, 22, 1}, {0, 20, 20, 0}}));
    // A capture, answered by a size change.
    writeSeed(dir, "capture", seed(18, 0x04, {{0, 4, 4, 1}, {0, 4, 3, 0}, {0, 0, 0, 1}, {0, 3, 4, 0}, {0, 0, 1, 1},
                                              {0, 5, 4, 0}, {0, 0, 2, 1}, {0, 4, 5, 0}, {1, 4, 0, 0}, {1, 5, 0, 0}}));
    // Tools: a letter mark, a shape, a dragged line, a free-hand stroke, a deleted mark.
    writeSeed(dir, "tools", seed(18, 0x08, {{0, 3, 3, 0}, {7, 0, 0, 2}, {3, 80, 80, 0}, {4, 80, 80, 0},
                                            {5, 80, 80, 0}, {7, 0, 2, 4}, {3, 100, 80, 0}, {5, 100, 80, 0},
                                            {7, 1, 0, 1}, {3, 60, 60, 0}, {4, 60, 60, 0}, {3, 120, 90, 0},
                                            {5, 121, 91, 0}, {7, 4, 0, 1}, {3, 40, 40, 0}, {4, 40, 40, 0},
                                            {3, 60, 45, 0}, {3, 80, 50, 0}, {3, 100, 70, 0}, {5, 100, 70, 0},
                                            {3, 80, 80, 0}, {5, 80, 80, 1}, {12, 0, 0, 0}, {9, 3, 3, 0}}));
    // Shift clicks on the cursor, taps, counting, a small board.
    writeSeed(dir, "small", seed(8, 0x03, {{0, 2, 2, 0}, {3, 60, 60, 0}, {8, 0, 0, 4}, {8, 0, 0, 16}, {6, 90, 90, 0},
                                           {15, 0, 0, 1}, {5, 60, 60, 0}, {5, 70, 60, 0}, {11, 21, 0, 0},
                                           {0, 20, 20, 0}, {10, 0, 0, 3}, {14, 0, 0, 1}}));
    // Counting answered by the host: groups marked and restored by clicks and by hand, then navigation.
    writeSeed(dir, "counting", seed(8, 0x20, {{0, 2, 2, 0}, {0, 3, 3, 1}, {0, 2, 3, 0}, {0, 6, 6, 1}, {15, 0, 0, 1},
                                              {3, 70, 70, 0}, {5, 70, 70, 0}, {5, 70, 70, 0}, {16, 6, 6, 1},
                                              {16, 0, 0, 0}, {16, 3, 3, 1}, {1, 2, 0, 0}, {15, 0, 0, 0}}));
    // A problem answered: clicks on the cursor with replies, off the tree and in free play.
    writeSeed(dir, "answers", seed(18, 0x40, {{0, 3, 3, 0}, {0, 15, 15, 1}, {0, 3, 15, 0}, {1, 4, 0, 0},
                                              {3, 100, 100, 0}, {5, 100, 100, 0}, {12, 0, 0, 0}, {3, 40, 120, 0},
                                              {5, 40, 120, 0}, {16, 0, 0, 19}, {3, 60, 60, 0}, {5, 60, 60, 0}}));
}

// The play board's size - 1, then frames back to back (see BoardFrameFuzz.cpp).
void boardFrameSeeds(const std::filesystem::path& dir)
{
    // The size byte is inserted at the front after the frames are encoded, which shifts every
    // frame byte by one.
    const auto seed = [](int sizeLess1, const std::vector<fixtures::FrameSpec>& frames) {
        std::vector<std::uint8_t> bytes = fixtures::frameStream(frames);
        bytes.insert(bytes.begin(), static_cast<std::uint8_t>(sizeLess1));
        return bytes;
    };
    // One frame that fills nearly every field at once: stones, a tool with points, three drawings
    // of different kinds, marks and move numbers.
    const fixtures::FrameSpec full{
        .timeStamp = 5000,
        .stones = {{4, 4, 1}, {16, 16, 2}, {19, 19, 2}, {1, 19, 1}},
        .column = 16,
        .row = 16,
        .tool = 4,
        .toolPoints = {{0.1f, 0.1f}, {0.2f, 0.15f}, {0.3f, 0.3f}},
        .drawings = {{1, {{0.1f, 0.1f}, {0.9f, 0.9f}}}, {2, {{0.4f, 0.4f}, {0.6f, 0.6f}}}, {4, {{0, 0}, {0.1f, 0}, {0.2f, 0.2f}, {0.3f, 0.2f}}}},
        .marks = {{17, 4, 4}, {34, 16, 16}, {'a', 3, 3}, {'A', 10, 10}},
        .numbers = true,
        .countStart = 1,
        .lastNumber = 300,
        .numbered = {{3, 3, 1}, {15, 15, 300}},
    };
    writeSeed(dir, "minimal", seed(18, {{.stones = {{1, 1, 1}}}}));
    writeSeed(dir, "full", seed(18, {full}));
    // Four frames with rising time stamps, the third being the full frame; the last one sets
    // boardSize 13, which matches the header byte 12.
    writeSeed(dir, "lesson", seed(12, {{.timeStamp = 0, .stones = {{4, 4, 1}}},
                                       {.timeStamp = 200, .stones = {{4, 4, 1}, {16, 4, 2}}, .tool = 1,
                                        .toolPoints = {{0.2f, 0.2f}, {0.5f, 0.5f}}},
                                       full,
                                       {.timeStamp = 900, .boardSize = 13, .stones = {{13, 13, 2}}, .marks = {{'b', 13, 1}}}}));
    // Board size 9 in the frame, matching the header byte 8, with one numbered stone.
    writeSeed(dir, "small-board", seed(8, {{.boardSize = 9, .stones = {{9, 9, 1}}, .numbers = true, .lastNumber = 1,
                                            .numbered = {{8, 8, 1}}}}));
    // Three frames: one stone, then a mark at column 20, then a frame whose only field is
    // lastImageByte set to 77.
    writeSeed(dir, "damaged", seed(18, {{.stones = {{1, 1, 1}}}, {.marks = {{'a', 20, 1}}}, {.lastImageByte = 77}}));
}

// An event list, then clock moves of five bytes: kind (0x40 a seek, 0x80 a time as given, else near the
// event the time picks, offset by the low five bits - 16), time.
void timedEventSeeds(const std::filesystem::path& dir)
{
    // Each clock move is one kind byte and then the time in four bytes, lowest first: 15000
    // (0x3A98) is written as 98 3A 00 00.
    const auto seed = [](const fixtures::TimedEventListSpec& spec, std::initializer_list<std::pair<int, std::uint32_t>> moves) {
        std::vector<std::uint8_t> bytes = fixtures::timedEventListBytes(spec);
        for (const auto& [kind, time] : moves) {
            bytes.push_back(static_cast<std::uint8_t>(kind));
            for (int i = 0; i < 4; ++i)
                bytes.push_back(static_cast<std::uint8_t>(time >> (8 * i)));
        }
        return bytes;
    };
    fixtures::TimedEventListSpec lesson;
    // Forty events numbered 1 to 40, 730 apart in time, so the last one sits at 39 * 730 = 28470.
    for (int k = 0; k < 40; ++k)
        lesson.events.push_back({k + 1, static_cast<std::uint32_t>(k * 730), 117 * k});
    // Worked cases under the layout above: {0x10, 3} has neither flag and offset 16 - 16 = 0;
    // {0x0A, 4} gets offset 10 - 16 = -6; {0x50, 39} is a seek, because 0x40 is set.
    std::initializer_list<std::pair<int, std::uint32_t>> moves = {
        {0x80, 200}, {0x80, 400}, {0x80, 600}, {0x80, 800}, {0x10, 3}, {0x0A, 4}, {0xC0, 15000}, {0x80, 15200},
        {0x40, 0}, {0x50, 39}, {0x80, 90000}, {0xC0, 100}};
    writeSeed(dir, "lesson", seed(lesson, moves));
    // The event times 3000, 1000 and 2000 are not in order.
    writeSeed(dir, "unsorted", seed({.presion = 10, .events = {{1, 3000, 117}, {2, 1000, 0}, {3, 2000, 234}}},
                                    {{0x80, 1500}, {0xC0, 2500}, {0x80, 995}, {0xC0, 2000}}));
    // Two pairs of events share a time, and the last clock move uses 4294967295, the largest time
    // that four bytes can hold.
    writeSeed(dir, "equal-times", seed({.events = {{1, 5000, 0}, {2, 100, 1}, {3, 5000, 2}, {4, 100, 3}, {5, 5004, 4}}},
                                       {{0x10, 0}, {0x50, 2}, {0x14, 4}, {0x80, 4294967295u}}));
    // An event list with no events, followed by two clock moves.
    writeSeed(dir, "empty", seed({.presion = 10}, {{0x80, 0}, {0xC0, 10}}));
    // Sets count to 3 while listing only one event, and adds no clock moves.
    writeSeed(dir, "lying-count", fixtures::timedEventListBytes({.events = {{1, 10, 0}}, .count = 3}));
}

// Separator byte, then a text: request-thread messages, "#" lists and resource version lists.
void serviceTextSeeds(const std::filesystem::path& dir)
{
    // The first byte is the separator and the rest is the text; this message has leading spaces
    // and a CRLF end.
    writeSeed(dir, "message", std::string(" ") + "  2 error\r\n");
    // The "##" leaves an empty item between v2 and v4.
    writeSeed(dir, "list", std::string("#") + "[v1#v2##v4]");
    // Three '~'-separated version lines; the last one has a quoted name, a short row and a name
    // starting with "../".
    writeSeed(dir, "versions", std::string("~") + "class_1.dat~3~1024~http://127.0.0.1/p~~\r\n"
                                                 "tallowcove.db~1~4096~http://127.0.0.1/db~x~\r\n"
                                                 "\"quoted name\"~2~1~u~~../up.dat~1~1~u~~");
    // A text made only of digits.
    writeSeed(dir, "phone", std::string(" ") + "13812345678");
}

void payloadSeeds(const std::filesystem::path& dir)
{
    // Modes 0100755 and 0100644 are regular files with and without the execute bits; the payload
    // also has a directory and a name with a backslash and Chinese characters.
    installer::PayloadWriter product;
    product.add("amber_reader_update", "#!/bin/sh\n", 0100755);
    product.add("configs/update.lst", "list");
    product.add("weiqi/board1.png", std::string(300, 'w'), 0100644, true);
    product.addDirectory("Win32/");
    product.addPlain("棋谱\\题目.txt", "题目");
    writeSeed(dir, "product", product.build());

    // One plain entry, one whose path climbs with "../", and a symbolic link. The extract target
    // traps if anything appears beside its folder or any link appears inside it.
    installer::PayloadWriter hostile;
    hostile.add("ok.txt", "ok");
    hostile.add("../escape", "x");
    hostile.addSymlink("link", "/etc");
    writeSeed(dir, "hostile", hostile.build());
}

void userSettingsSeeds(const std::filesystem::path& dir)
{
    // A comment line, two sections, a value with escaped backslashes and a \n escape, and spaces
    // around '='.
    writeSeed(dir, "registry", std::string("; note\n[SOFTWARE/amber_reader]\nfilename=/home/u/a\\\\b\\nc\n[x]\ny = 1\n"));
}

// Request heads: a client's page request, a resumed download, and a head with every kind of header.
void httpRequestSeeds(const std::filesystem::path& dir)
{
    writeSeed(dir, "login", std::string("GET /newrowanphp/cask/zuoye/sjdengluyz_bd.php?a=student1&b=abc123 HTTP/1.1\r\n"
                                        "Host: 127.0.0.1:8080\r\nAccept: */*\r\n\r\n"));
    // An open-ended Range header and a percent-encoded file name in the query.
    writeSeed(dir, "resume", std::string("GET /getsrc.php?fstart=300&fname=%E7%AC%AC.exercise&fa=u&tb=20&tc=204 HTTP/1.1\r\n"
                                         "Range: bytes=30-\r\nConnection: keep-alive\r\n\r\n"));
    // LF-only line ends, HTTP/1.0, a space and two non-ASCII bytes in the query, and a 4-byte body
    // under a Content-Length of 12.
    writeSeed(dir, "headers", std::string("GET http://h/x?a=two words&b=\xB6\xFE HTTP/1.0\n"
                                          "Range: bytes=5-9\nContent-Length: 12\nConnection: Keep-Alive\n\nbody"));
}

// A skin "config.txt" or a preference file; the fuzz target reads each input as both.
void skinAndPreferenceSeeds(const std::filesystem::path& dir)
{
    // Backtick-separated keys and values; the animation line carries more fields than the others.
    writeSeed(dir, "skin", std::string("chapterboard`a.png\r\ntitleangle`-15\r\ntitlecolor`2\r\nneedsubmit`1\r\n"
                                       "animation`2`a.png`4`missing.png`3\r\n"));
    // Converted to code page 936, so the file name in it is GBK bytes with LF line ends.
    writeSeed(dir, "skin-cp936", platform::utf8ToCp936("playboard`背景.png\nneedsubmit`0\n"));
    // "a: b:c" has a second colon after the first.
    writeSeed(dir, "preferences", std::string("username:li lei\r\n3_12_5_EX:4\r\na: b:c\r\n"));
    // Starts with the UTF-8 byte order mark EF BB BF.
    writeSeed(dir, "preferences-utf8", std::string("\xEF\xBB\xBFusername:张三\n"));
}

// Source name, user id, class id and chapter id, separated by NUL bytes.
void sourceNameSeeds(const std::filesystem::path& dir)
{
    using namespace std::string_literals;
    // The literal is split so that "\0" is never followed by a digit, since "\012" would be read
    // as one octal escape; the s suffix keeps the embedded zeros.
    writeSeed(dir, "plain", "p1_01.dat\0u1001\0" "12\0" "5"s);
    // The user id is empty, so two zero bytes stand side by side.
    writeSeed(dir, "chinese", "模仿棋 第1课.mCTN\0\0" "101\0" "7"s);
    // Every field holds characters that have a meaning in query strings.
    writeSeed(dir, "signs", "../a&b=c?d#e%zz+.exercise\0a b\0" "1&2\0" "3=4"s);
    writeSeed(dir, "long", std::string(200, 'n') + ".dat\0u\0" "1\0" "2"s);
}

// A selector byte (kind and seek, see the target) before each small media file.
void mediaSeeds(const std::filesystem::path& dir)
{
    // Puts the selector byte in front of the media file.
    const auto withSelector = [](std::uint8_t selector, std::vector<std::uint8_t> bytes) {
        bytes.insert(bytes.begin(), selector);
        return bytes;
    };
    const fixtures::ToneSpec tone{0.3, 8000, 1, 440};
    writeSeed(dir, "movie", withSelector(0x00, fixtures::writeMovie({0.5, 32, 24, 6, true, tone})));
    // The same movie as above, reached with another selector.
    writeSeed(dir, "movie-seek", withSelector(0x30, fixtures::writeMovie({0.5, 32, 24, 6, true, tone})));
    writeSeed(dir, "vorbis", withSelector(0x01, fixtures::writeOggVorbis(tone)));
    writeSeed(dir, "wave", withSelector(0x12, fixtures::writeWav(tone)));
}

// The practice's inputs; the first byte picks the way the fuzz target reads the rest.
void exerciseSeeds(const std::filesystem::path& dir)
{
    // The target takes the first byte modulo 5: 9 % 5 = 4, so the "step" seed below takes the
    // message path just as way 4 does.
    const auto withWay = [](char way, const std::vector<std::uint8_t>& bytes) {
        std::vector<std::uint8_t> seed{static_cast<std::uint8_t>(way)};
        seed.insert(seed.end(), bytes.begin(), bytes.end());
        return seed;
    };
    const auto textBytes = [](const std::string& text) { return std::vector<std::uint8_t>(text.begin(), text.end()); };
    // A move tree with two variations on the first move and an E tag on the last.
    const std::string tree = "W[AA]<V B[EE];W[FF];/V><V B[GG];/V>;B[DD];W[HH];B[JJ]<E 1/E>;\r\n";
    // The list entry has an empty line and a backslash path, and the package holds record-file,
    // SGF and subfolder problems.
    fixtures::PackageWriter package;
    package.add("chapter1.txt", std::string("p1.qp\r\np2.SGF\r\n\r\nsub\\p3.qp\r\n"));
    package.add("p1.qp", fixtures::recordFile({.text = fixtures::recordText({.size = "9", .steps = tree})}));
    package.add("p2.SGF", std::string("(;GM[1]SZ[9]AB[cc];B[dd]C[right];W[ee])"));
    package.add("sub\\p3.qp", fixtures::recordFile({.text = fixtures::recordText({.steps = "B[DD]<P 3`a`b`c`2/P>;\r\n"})}));
    writeSeed(dir, "package", withWay(0, package.build()));
    writeSeed(dir, "list", withWay(1, textBytes("\xEF\xBB\xBF" "a.sgf\r\n b.qp \r\n\r\n")));
    writeSeed(dir, "sgf", withWay(2, textBytes("(;GM[1]SZ[13]AB[cc][dd]C[note];B[ee];W[ff](;B[gg])(;B[hh]))")));
    // Board size "40", beyond the 1 to 21 that the exercise target requires of any record it
    // loads.
    writeSeed(dir, "record", withWay(3, fixtures::recordFile({.text = fixtures::recordText({.size = "40"})})));
    // Backtick-separated: a count, four options, then a digit. The target requires at most four
    // options and a right index from 1 to their count.
    writeSeed(dir, "message", withWay(4, textBytes("4`甲`乙`丙`丁`3")));
    writeSeed(dir, "step", withWay(9, textBytes("STEP DD")));
}

void courseListSeeds(const std::filesystem::path& dir)
{
    // Selector 0 (0 % 3) selects the class list reply: one full item and one empty object.
    writeSeed(dir, "classes",
              std::string(1, '\0') +
                  R"({"items":[{"icon":"icon_10","uri":"http://127.0.0.1/i/","updatetime":20260101,"classid":10,)"
                  R"("name":"入门 系列","parentid":3,"has":2,"seq":1,"anicount":1},{}]})");
    // Selector 1 selects class file lines: a full row, a row with a non-numeric field and fewer
    // fields, and a row with quotes.
    writeSeed(dir, "class_file", std::string("\x01") + "10 icon_10 20260101 3 2 1 1 入门系列\n20 icon_20 x 3 0 2\n\"a b\" c");
    // Selector 2 selects the chapter reply, whose package fields pack two values each inside
    // "[a#b]".
    writeSeed(dir, "chapters",
              std::string("\x02") +
                  R"({"classid":20,"items":[{"name":"认识棋盘","id":201,"playtype":1,"package":[{"uri":"http://h/s",)"
                  R"("name":"[a.dat#b.exercise]","size":"[10#20]","version":"[1#2]"}]},{}]})");
}

}  // namespace

// A whole lesson file behind a 0, or behind a 1 the parts that the target puts together itself.
void listeningFileSeeds(const std::filesystem::path& dir)
{
    // A 0 byte in front of the complete lesson file.
    const auto whole = [](const fixtures::ListeningLessonSpec& spec) {
        std::vector<std::uint8_t> bytes{0};
        const std::vector<std::uint8_t> file = fixtures::listeningLessonBytes(spec);
        bytes.insert(bytes.end(), file.begin(), file.end());
        return bytes;
    };
    const fixtures::ListeningLessonSpec game = fixtures::gameLesson({.intervalMs = 300});
    writeSeed(dir, "game", whole(game));
    fixtures::ListeningLessonSpec late = fixtures::gameLesson({.moves = {"B[QD]", "W[DD]"}});
    // The event times 61050, 62000 and 61000 are not in order.
    late.events = fixtures::timedEventListBytes({.events = {{1, 61050, 0}, {2, 62000, 117}, {3, 61000, 234}}});
    writeSeed(dir, "late-events", whole(late));
    fixtures::ListeningLessonSpec cut = game;
    // The same game lesson cut to its first 1500 bytes.
    cut.truncateTo = 1500;
    writeSeed(dir, "cut", whole(cut));

    // After the 1, the record and the events each get a two-byte length, low byte first (a
    // 300-byte part gives 0x2C, 0x01), then their bytes; the frames come last with no length.
    std::vector<std::uint8_t> parts{1};
    for (const std::vector<std::uint8_t>* part : {&game.record, &game.events}) {
        parts.push_back(static_cast<std::uint8_t>(part->size()));
        parts.push_back(static_cast<std::uint8_t>(part->size() >> 8));
        parts.insert(parts.end(), part->begin(), part->end());
    }
    parts.insert(parts.end(), game.frames.begin(), game.frames.end());
    writeSeed(dir, "parts", parts);
}

// A movie in compressed parts (the first marked E0 07), plain parts, and a marked part that is no zlib.
void videoPartSeeds(const std::filesystem::path& dir)
{
    // 3000 repeated "frame N;" pieces give a long text that deflates to a stream worth splitting.
    std::string movie;
    for (int i = 0; i < 3000; ++i)
        movie += "frame " + std::to_string(i) + ";";
    const auto packed = platform::deflateBuffer({reinterpret_cast<const std::uint8_t*>(movie.data()), movie.size()});
    const std::string all(packed.begin(), packed.end());
    const std::string marker("\xE0\x07", 2);
    // The compressed stream is cut at bytes 40 and 440 into three pieces joined by "|PART|", and
    // only the first piece carries the marker.
    writeSeed(dir, "compressed", marker + all.substr(0, 40) + "|PART|" + all.substr(40, 400) + "|PART|" + all.substr(440));
    writeSeed(dir, "plain", std::string("ftypqt  |PART|moov|PART|x|PART||PART|mdat"));
    // Both parts carry the marker, but neither holds zlib data.
    writeSeed(dir, "broken", marker + "not a zlib stream|PART|" + marker + "again");
}

// Expects exactly one argument, the output folder, and returns 2 otherwise; each seed set goes
// into a folder named after its fuzz target.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds OUTDIR\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    packageSeeds(out / "fuzz_load_package");
    moveNumberSeeds(out / "fuzz_move_numbers");
    rulesModelSeeds(out / "fuzz_rules_model");
    moveTextSeeds(out / "fuzz_load_move_text");
    recordFileSeeds(out / "fuzz_load_record_file");
    recordTextSeeds(out / "fuzz_load_record_text");
    sgfSeeds(out / "fuzz_import_sgf");
    sgfSeeds(out / "fuzz_import_large_sgf");
    boardViewSeeds(out / "fuzz_board_view");
    boardInputSeeds(out / "fuzz_board_input");
    boardFrameSeeds(out / "fuzz_board_frames");
    serviceTextSeeds(out / "fuzz_service_texts");
    payloadSeeds(out / "fuzz_extract_payload");
    userSettingsSeeds(out / "fuzz_user_settings");
    timedEventSeeds(out / "fuzz_timed_events");
    listeningFileSeeds(out / "fuzz_listening_file");
    httpRequestSeeds(out / "fuzz_http_request");
    skinAndPreferenceSeeds(out / "fuzz_skin_and_preferences");
    sourceNameSeeds(out / "fuzz_source_names");
    mediaSeeds(out / "fuzz_media_open");
    exerciseSeeds(out / "fuzz_exercise_package");
    courseListSeeds(out / "fuzz_course_lists");
    videoPartSeeds(out / "fuzz_video_parts");
    return 0;
}
