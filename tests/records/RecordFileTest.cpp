// Record files (first value 2000 and 3000, drawing data, side files), record texts, line texts and the
// record's text loader and savers, in both variants.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/Base64.h"
#include "platform/core/Stream.h"
#include "platform/core/TextCodec.h"
#include "records/DrawingData.h"
#include "records/MoveText.h"
#include "records/RecordText.h"
#include "tests/records/QipuTestSupport.h"
#include "tests/support/TempDir.h"
#include "tools/fixtures/RecordFileWriter.h"

namespace {

using namespace records;
using namespace qiputest;

// Stateless typed fixture, so each test runs for both record variants.
template <typename Q>
class RecordFile : public ::testing::Test {};
TYPED_TEST_SUITE(RecordFile, RecordTypes, RecordTypeNames);

// Loads bytes through LoadFromStream on an in-memory stream. The position is left at the end, so
// each test also checks that the loader goes back to the start.
template <typename Q>
void loadBytes(Q& record, const std::vector<std::uint8_t>& bytes)
{
    platform::MemoryStream stream(bytes);
    stream.seek(static_cast<std::int64_t>(bytes.size()));  // the loader reads from the start anyway
    record.LoadFromStream(stream);
}

// Copies the characters byte for byte, with no change of encoding. Callers convert to code page
// 936 first where the reader needs it.
std::vector<std::uint8_t> bytesOf(std::string_view text)
{
    return {text.begin(), text.end()};
}

// A record file with first value 3000, the given drawing bytes and the text, built by the fixture
// writer.
std::vector<std::uint8_t> file3000(const std::string& text, std::vector<std::uint8_t> drawings = {})
{
    return fixtures::recordFile({.magic = 3000, .drawingData = std::move(drawings), .text = text});
}

// A record text with the fixture's header defaults and only the moves given.
std::string stepsText(std::string steps)
{
    return fixtures::recordText({.steps = std::move(steps)});
}

// Expected drawings shared by the tests, one line and one circle, with points given as fractions.
const std::vector<TDrawPoint> kLine{{TDrawingType::tdLine, {{0.1f, 0.2f}, {0.3f, 0.4f}}}};
const std::vector<TDrawPoint> kCircle{{TDrawingType::tdCircle, {{0.5f, 0.5f}, {0.7f, 0.75f}}}};

TYPED_TEST(RecordFile, TheWorkedExampleLoadsItsOneMove)
{
    const std::vector<std::uint8_t> bytes = file3000(fixtures::recordText({}));
    // Twenty bytes are needed: the twelve-byte header compared below and the first eight
    // characters of the text after it.
    ASSERT_GE(bytes.size(), 20u);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 12),
              (std::vector<std::uint8_t>{0xb8, 0x0b, 0, 0, 0, 0, 0, 0, 0x8a, 0x01, 0, 0}));
    EXPECT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 20), "PEJhc2lj");

    TypeParam record;
    Messages messages;
    messages.attach(record);
    // Loading sends a single "0", unlike AddStep, which sends "1" per move.
    loadBytes(record, bytes);
    ASSERT_NE(record.CurrentStep, nullptr);
    EXPECT_EQ(record.CurrentStep->x, 4);
    EXPECT_EQ(record.CurrentStep->y, 4);
    EXPECT_EQ(record.Content()->Count(), 1);
    EXPECT_EQ(record.BoardSize, 19);
    // The same "#" that SaveToFile leaves in RefDataURL.
    EXPECT_EQ(record.RefDataURL, "#");
    EXPECT_EQ(messages.sent, std::vector<std::string>{"0"});

    // The record's own writer gives the same bytes for the same record.
    testsupport::TempDir dir;
    TypeParam same;
    same.BoardSize = 19;
    // The same record built from a move text instead of a file, with the board size set first so
    // the header matches.
    same.LoadFromString("B[DD];");
    same.SaveToFile(dir.file("same.qp"));
    // Byte equality shows that the saver and the fixture writer agree on the header, the text
    // encoding and the line layout.
    EXPECT_EQ(platform::readWholeFile(dir.file("same.qp")).toVector(), bytes);
}

TYPED_TEST(RecordFile, TextLayoutsItReads)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    const std::string text = fixtures::recordText({.matchName = "名人战", .steps = "B[DD]<C 好棋/C>;W[QQ];\r\n"});
    const std::string lfText = fixtures::recordText({.matchName = "名人战", .steps = "B[DD]<C 好棋/C>;W[QQ];\n",
                                                     .lineEnd = "\n"});
    // The move text is the same in all five forms; only the file layout, the encoding and the line
    // ends change. The line text is not wrapped in a record file at all: it is eleven header lines
    // and then the moves.
    const Case cases[] = {
        {"3000", file3000(text)},
        {"3000 Base64 on one line", fixtures::recordFile({.text = text, .mimeLines = false})},
        {"2000 code page 936", fixtures::recordFile({.magic = 2000, .text = text})},
        {"2000 LF only", fixtures::recordFile({.magic = 2000, .text = lfText})},
        {"line text", bytesOf(platform::utf8ToCp936(fixtures::lineText(
                          {"19", "", "", "", "", "", "名人战", "", "1", "0", ""}, "B[DD]<C 好棋/C>;\r\nW[QQ];")))},
    };
    for (const Case& c : cases) {
        TypeParam record;
        Messages messages;
        messages.attach(record);
        loadBytes(record, c.bytes);
        EXPECT_EQ(record.MatchName, "名人战") << c.name;
        EXPECT_EQ(rootText(record), "B[DD]<C 好棋/C>;W[QQ];\r\n") << c.name;
        // y is 16 for W[QQ], so every layout puts the cursor on the last main-line move.
        EXPECT_EQ(record.CurrentStep->y, 16) << c.name;
        EXPECT_EQ(messages.sent, std::vector<std::string>{"0"}) << c.name;
    }
}

TYPED_TEST(RecordFile, LengthsThatRunPastTheFileFailAsAShortReadDoes)
{
    const std::string text = stepsText("B[DD];\r\n");
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    // L is the drawing length and N the text length in the header. Worked case "L one byte
    // beyond": truncating to 11 bytes keeps the 4-byte first value, the 4-byte L and 3 drawing
    // bytes, so L = 4 is one byte short.
    const Case cases[] = {
        {"L far beyond the file", fixtures::recordFile({.text = text, .drawingLength = 0xFFFFFFF0u})},
        {"L one byte beyond", fixtures::recordFile({.drawingData = {1, 2, 3}, .drawingLength = 4, .truncateTo = 11})},
        {"N far beyond the file", fixtures::recordFile({.text = text, .textLength = 0xFFFFFFFFu})},
        {"N one byte beyond", fixtures::recordFile({.text = "x", .textLength = 5})},
        {"no N", fixtures::recordFile({.text = text, .truncateTo = 8})},
        {"only the first value", fixtures::recordFile({.text = text, .truncateTo = 4})},
        {"2000 with L beyond", fixtures::recordFile({.magic = 2000, .text = text, .drawingLength = 1u << 30})},
    };
    for (const Case& c : cases) {
        TypeParam record;
        Messages messages;
        messages.attach(record);
        // The failure comes before any line is built or any message is sent, so the record stays
        // empty.
        EXPECT_THROW(loadBytes(record, c.bytes), platform::StreamError) << c.name;
        EXPECT_TRUE(messages.sent.empty()) << c.name;
        EXPECT_EQ(record.Content()->Count(), 0) << c.name;
    }
    // Built by hand in the same layout: first value, L = 0, N = 4, then four text bytes, where '*'
    // is outside the Base64 alphabet.
    std::vector<std::uint8_t> notBase64;
    fixtures::appendUint32(notBase64, 3000);
    fixtures::appendUint32(notBase64, 0);
    fixtures::appendUint32(notBase64, 4);
    notBase64.insert(notBase64.end(), {'a', 'b', '*', 'c'});
    TypeParam record;
    // A text that is not Base64 fails with its own error type, not StreamError.
    EXPECT_THROW(loadBytes(record, notBase64), platform::Base64Error);
}

TYPED_TEST(RecordFile, FirstValuesOtherThanTheRecordFormsAreLineTexts)
{
    // 4000 followed by the rest of a line text: its first line takes the four bytes.
    std::vector<std::uint8_t> unread{0xA0, 0x0F, 0, 0};
    const std::string lines = fixtures::lineText({"", "2000-01-01", "", "", "", "", "", "", "", "", ""}, "B[DD];");
    unread.insert(unread.end(), lines.begin(), lines.end());

    TypeParam fromStream;
    Messages streamMessages;
    streamMessages.attach(fromStream);
    loadBytes(fromStream, unread);
    testsupport::TempDir dir;
    platform::writeWholeFile(dir.file("unread.qp"), unread);
    TypeParam fromFile;
    // The file loader reads the four bytes as the start of the first line. That line is then no
    // number, and the board size falls back to 19.
    fromFile.LoadFromFile(dir.file("unread.qp"));
    EXPECT_EQ(fromFile.BoardSize, 19);
    EXPECT_EQ(fromFile.MatchTime, "2000-01-01");
    EXPECT_EQ(rootText(fromFile), "B[DD];\r\n");
    if constexpr (isProblem<TypeParam>) {
        // The problem variant's stream loader reads nothing further of a 4000 file.
        EXPECT_TRUE(streamMessages.sent.empty());
        EXPECT_EQ(fromStream.Content()->Count(), 0);
    } else {
        EXPECT_EQ(streamMessages.sent, std::vector<std::string>{"0"});
        EXPECT_EQ(fromStream.MatchTime, "2000-01-01");
    }

    // Shorter than four bytes: a line text without its header lines.
    TypeParam tiny;
    // Three bytes cannot hold a first value, so they are read as a line text. Only the board-size
    // line exists, and reading the next header line throws out_of_range.
    EXPECT_THROW(loadBytes(tiny, {'1', '9', '\n'}), std::out_of_range);
    EXPECT_EQ(tiny.BoardSize, 19);
}

TYPED_TEST(RecordFile, LineTextsReadTheirElevenHeaderLines)
{
    TypeParam record;
    Messages messages;
    messages.attach(record);
    loadBytes(record, bytesOf(platform::utf8ToCp936(fixtures::lineText(
                          {"13", "2024-05-01", "李昌镐[9段]", "曹薰铉", "版权", "评注", "名人战", "黑中盘胜", "3", "x", "首尔"},
                          "B[DD];W[VV]1<V B[EE];/V>;"))));
    EXPECT_EQ(record.BoardSize, 13);
    EXPECT_EQ(record.MatchTime, "2024-05-01");
    EXPECT_EQ(record.WPlayer, "李昌镐[9段]");
    EXPECT_EQ(record.BPlayer, "曹薰铉");
    EXPECT_EQ(record.CopyRight, "版权");
    EXPECT_EQ(record.CommentBy, "评注");
    EXPECT_EQ(record.MatchName, "名人战");
    EXPECT_EQ(record.MatchResult, "黑中盘胜");
    EXPECT_EQ(record.MainVersion, 3);
    EXPECT_EQ(record.MinorVersion, 0);  // not a number
    EXPECT_EQ(record.MatchLocation, "首尔");
    // "[VV]" markers are converted and make the record a problem of kind 1.
    EXPECT_EQ(record.QipuType, TEditType::teDingShi);
    EXPECT_EQ(rootText(record), "B[DD];B[EE];\r\n");
    EXPECT_EQ(messages.sent, std::vector<std::string>{"0"});
    // The move that came from the converted marker is typed as a fixed-shape move.
    EXPECT_EQ(record.CurrentStep->selfType, TNodeType::ttFixShape);

    TypeParam sizes;
    // A size that is no number gives 19, and an empty main-version line gives 1.
    loadBytes(sizes, bytesOf(fixtures::lineText({"abc", "", "", "", "", "", "", "", "", "", ""}, "")));
    EXPECT_EQ(sizes.BoardSize, 19);
    EXPECT_EQ(sizes.MainVersion, 1);
    // 99 is out of range and also falls back to 19.
    loadBytes(sizes, bytesOf(fixtures::lineText({"99", "", "", "", "", "", "", "", "", "", ""}, "")));
    EXPECT_EQ(sizes.BoardSize, 19);

    // Three lines: the board size, the time and the white player are read, then it fails.
    TypeParam shortText;
    // Each header line is stored as soon as it is read, so a text that ends early keeps the values
    // read before the failure.
    EXPECT_THROW(loadBytes(shortText, bytesOf("9\r\n2024\r\nwhite\r\n")), std::out_of_range);
    EXPECT_EQ(shortText.BoardSize, 9);
    EXPECT_EQ(shortText.MatchTime, "2024");
    EXPECT_EQ(shortText.WPlayer, "white");

    // A byte-order mark selects UTF-16.
    std::string utf16 = "\xFF\xFE";
    for (char c : fixtures::lineText({"9", "", "", "", "", "", "", "", "", "", ""}, "B[CC];")) {
        // Each character is followed by a zero byte, which makes this ASCII text little-endian
        // UTF-16 after the FF FE mark.
        utf16 += c;
        utf16 += '\0';
    }
    TypeParam wide;
    loadBytes(wide, bytesOf(utf16));
    EXPECT_EQ(wide.BoardSize, 9);
    EXPECT_EQ(rootText(wide), "B[CC];\r\n");
}

TYPED_TEST(RecordFile, DrawingBlocksAreFoundByTheirOffsets)
{
    // Kind 1 reads back as tdLine, kind 2 as tdCircle and kind 4 as tdFree, as the expectations
    // below show.
    std::vector<std::uint8_t> data = fixtures::drawingBlock({{.kind = 1, .points = {{0.1f, 0.2f}, {0.3f, 0.4f}}}});
    // The second block starts at the size of the first block.
    const std::size_t second = data.size();
    // A drawing without points does not end its block: the circle after it is read.
    const auto block = fixtures::drawingBlock({{.kind = 4}, {.kind = 2, .points = {{0.5f, 0.5f}, {0.7f, 0.75f}}}});
    data.insert(data.end(), block.begin(), block.end());
    // A block whose byte count runs past the data is not read.
    const std::size_t bad = data.size();
    // The last argument states a byte count of 400, far more than the block holds.
    const auto lying = fixtures::drawingBlock({{.kind = 1, .points = {{0.1f, 0.1f}}}}, 400);
    data.insert(data.end(), lying.begin(), lying.end());

    // Offsets 0 and second start blocks, 1 falls inside the first block, bad starts the block with
    // the wrong count, and 9999 lies past all the data.
    const std::string steps = "B[DD]<D 0/D>;W[EE]<D 1/D>;B[FF]<D " + std::to_string(second) + "/D>;W[GG]<D " +
                              std::to_string(bad) + "/D>;B[HH]<D 9999/D>;\r\n";
    TypeParam record;
    loadBytes(record, file3000(fixtures::recordText({.init = "I[00BAA]<D " + std::to_string(second) + "/D>",
                                                     .steps = steps}),
                               data));
    const auto* line = record.Content()->CurrentSub();
    EXPECT_EQ(moveOf(line, 1)->DrawingData, kLine);
    // Offset 1 is not the start of a block, so it yields no drawings.
    EXPECT_TRUE(moveOf(line, 2)->DrawingData.empty());
    const std::vector<TDrawPoint> withEmpty{{TDrawingType::tdFree, {}}, kCircle[0]};
    EXPECT_EQ(moveOf(line, 3)->DrawingData, withEmpty);
    // DrawThingsURI keeps the offset of the block that was read.
    EXPECT_EQ(moveOf(line, 3)->DrawThingsURI, second);
    EXPECT_TRUE(moveOf(line, 4)->DrawingData.empty());
    // A rejected block leaves DrawThingsURI at 1, as on a fresh node.
    EXPECT_EQ(moveOf(line, 4)->DrawThingsURI, 1u);
    EXPECT_TRUE(moveOf(line, 5)->DrawingData.empty());
    // The setup position's drawings are the ones the board draws and edits.
    EXPECT_EQ(record.InitDrawing(), withEmpty);
}

TYPED_TEST(RecordFile, TheStonesBoxTakesInTheSetupStones)
{
    // A corner problem whose stones stand on the setup node while its one move is elsewhere: a board
    // zoomed to the moves alone would cut the stones off.
    TypeParam record;
    loadBytes(record, file3000(fixtures::recordText({.init = "I[00BCRWEQ]", .steps = "B[DD];\r\n"})));
    EXPECT_EQ((BoundingBox{record.mostLeft(), record.mostTop(), record.mostRight(), record.mostBottom()}),
              (BoundingBox{4, 4, 4, 4}));
    // stonesBox covers both the moves' box and the setup stones; the one move at (4,4) lies inside
    // the stones and widens nothing here.
    EXPECT_EQ(record.stonesBox(), (BoundingBox{3, 4, 5, 17}));

    // Without setup stones it is the moves' box; without either it stays empty.
    TypeParam plain;
    loadBytes(plain, file3000(fixtures::recordText({.steps = "B[DD]<V W[QQ];/V>;\r\n"})));
    // The variation move counts too: (4,4) and (16,16) span the box.
    EXPECT_EQ(plain.stonesBox(), (BoundingBox{4, 4, 16, 16}));
    TypeParam empty;
    // Equal to a default BoundingBox, like an empty record's move box.
    EXPECT_EQ(empty.stonesBox(), BoundingBox{});
}

TYPED_TEST(RecordFile, TheSetupNodeKeepsItsStonesAndTags)
{
    struct Case {
        const char* init;
        const char* stones;
        const char* comment;
        const char* marks;
    };
    const Case cases[] = {
        {"I[00BAAWBB]<C 黑先 活/C><T ACC/T>", "BAAWBB", "黑先 活", "ACC"},
        // Without stones the comment and marks are kept too.
        {"I[00]<C 黑先/C><T ACC/T>", "", "黑先", "ACC"},
        {"I[00BAA]<C  two blanks /C>", "BAA", " two blanks", ""},
    };
    for (const Case& c : cases) {
        TypeParam record;
        loadBytes(record, file3000(fixtures::recordText({.init = c.init})));
        const auto* setup = record.InitStep();
        // The two characters after "I[" are not part of ShapeStr; the stones follow them.
        EXPECT_EQ(setup->ShapeStr, c.stones) << c.init;
        // The blank right after <C is a separator and a trailing blank is dropped, so "  two
        // blanks " becomes " two blanks" with one leading blank.
        EXPECT_EQ(setup->Comment, c.comment) << c.init;
        EXPECT_EQ(setup->GraphStr, c.marks) << c.init;
        EXPECT_EQ(record.Content()->Count(), 1) << c.init;
    }

    // The answer points of the setup position belong to the problem variant.
    TypeParam problem;
    loadBytes(problem, file3000(fixtures::recordText({.init = "I[00BAA]<G ADBQ/G>"})));
    // Only the problem variant reads G tags; the play variant leaves chosenPointStr empty.
    EXPECT_EQ(problem.InitStep()->chosenPointStr, isProblem<TypeParam> ? "ADBQ" : "");

    // A tag without its closing ends the load before the moves.
    TypeParam unclosed;
    Messages messages;
    messages.attach(unclosed);
    loadBytes(unclosed, file3000(fixtures::recordText({.init = "I[00BAA]<C never closed"})));
    // Stones read before the broken tag stay, but no line is built and no message is sent.
    EXPECT_EQ(unclosed.InitStep()->ShapeStr, "BAA");
    EXPECT_EQ(unclosed.Content()->Count(), 0);
    EXPECT_TRUE(messages.sent.empty());
}

TYPED_TEST(RecordFile, MalformedTextsEndTheLoadSilently)
{
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"empty Steps", fixtures::recordText({.init = "I[00BAAWBB]", .steps = ""})},
        {"Steps without CDATA", "<Board size=\"9\" /><Steps> B[DD]; </Steps>"},
        {"a parse that makes no move", stepsText("X[DD];\r\n")},
        {"no elements", "just some text"},
    };
    for (const Case& c : cases) {
        TypeParam record;
        Messages messages;
        messages.attach(record);
        EXPECT_NO_THROW(loadBytes(record, file3000(c.text))) << c.name;
        EXPECT_TRUE(messages.sent.empty()) << c.name;
        EXPECT_EQ(record.CurrentStep, nullptr) << c.name;
    }
    TypeParam setupOnly;
    // The setup element comes before the moves, so its stones are read even when Steps is empty.
    loadBytes(setupOnly, file3000(cases[0].text));
    EXPECT_EQ(setupOnly.InitStep()->ShapeStr, "BAAWBB");

    // A minimal text without line breaks or headers still loads.
    TypeParam minimal;
    // No line breaks and no other header elements: Board plus a CDATA section in Steps is enough.
    loadBytes(minimal, file3000("<Board size=\"9\" /><Steps> <![CDATA[B[CC];]]></Steps>"));
    EXPECT_EQ(minimal.BoardSize, 9);
    EXPECT_EQ(rootText(minimal), "B[CC];\r\n");
}

TYPED_TEST(RecordFile, HeaderValuesAreCheckedAndNumbersMustBeNumbers)
{
    struct Case {
        std::string size;
        std::string type;
        int boardSize;
        TEditType qipuType;
    };
    const Case cases[] = {
        {"13", "2", 13, TEditType::teSihuo},
        {"0", "3", 19, TEditType::teSelection},
        {"100000", "7", 19, TEditType::teNormal},
        {"-9", "-1", 19, TEditType::teNormal},
    };
    // Sizes 0, 100000 and -9 fall back to 19. Types 2 and 3 are kept, while 7 and -1 give
    // teNormal. Main version 300 is stored as 255.
    for (const Case& c : cases) {
        TypeParam record;
        loadBytes(record, file3000(fixtures::recordText({.mainVersion = "300", .size = c.size, .type = c.type})));
        EXPECT_EQ(record.BoardSize, c.boardSize) << c.size;
        EXPECT_EQ(record.QipuType, c.qipuType) << c.type;
        EXPECT_EQ(record.MainVersion, 255);
    }
    TypeParam record;
    // Unlike a line text, a record text throws ConversionError when a number is not a number, both
    // in the header and in a D tag.
    EXPECT_THROW(loadBytes(record, file3000(fixtures::recordText({.size = "nineteen"}))), ConversionError);
    EXPECT_THROW(loadBytes(record, file3000(fixtures::recordText({.init = "I[00BAA]<D x/D>"}))), ConversionError);

    TypeParam players;
    // Blanks inside player names survive the load.
    loadBytes(players, file3000(fixtures::recordText({.whitePlayer = "白 方", .blackPlayer = "黑方"})));
    EXPECT_EQ(players.WPlayer, "白 方");
    EXPECT_EQ(players.BPlayer, "黑方");
}

// A record with everything the savers write.
template <typename Q>
void fillRecord(Q& record)
{
    record.BoardSize = 13;
    record.QipuType = TEditType::teSihuo;
    // The quote, slash and > test how the saver protects attribute values; the quote and > come
    // back altered.
    record.MatchName = "名人战 \"决赛\" />";
    record.WPlayer = "李昌镐[9段]";
    record.BPlayer = "曹薰铉";
    record.MatchTime = "2024-05-01";
    record.MainVersion = 2;
    record.MinorVersion = 7;
    record.CopyRight = "版权";
    auto* setup = record.InitStep();
    setup->ShapeStr = "BAAWBB";
    setup->Comment = "黑先";
    setup->GraphStr = "ACC";
    record.InitDrawing() = kCircle;
    // Three root lines: the main line with one variation, a main solution and a reference. The
    // first move carries a comment containing <手>, marks and an E tag.
    record.LoadFromString("B[DD]<C 好 <手>/C><T ADDBEE/T><E 1/E>;W[QQ]<V W[PP];B[CC];/V>;B[WW];\r\n"
                          "<M B[DD];W[QQ];B[EE];/M>\r\n<R B[DD];W[FF];/R>\r\n");
    auto* line = record.Content()->leftmost();
    // A drawing tool chosen without drawing anything adds a drawing without points.
    line->getCurrentStepNode(2)->DrawingData = {{TDrawingType::tdFree, {}}, kLine[0]};
    line->Right()->getCurrentStepNode(3)->DrawingData = kCircle;
    // Answer points and choice text are set only for the problem variant.
    if constexpr (isProblem<Q>) {
        setup->chosenPointStr = "ADBQ";
        line->getCurrentStepNode(1)->chosenPointStr = "ADD";
        line->getCurrentStepNode(1)->xuanzeStr = "选 A";
    }
}

template <typename Q>
void expectSameRecord(Q& copy, Q& original)
{
    // Writing the text places the drawings anew: from empty drawing data both give the same offsets.
    copy.DrawingDataStream.clear();
    original.DrawingDataStream.clear();
    EXPECT_EQ(copy.BoardSize, original.BoardSize);
    EXPECT_EQ(copy.QipuType, original.QipuType);
    // The quote and > come back as full-width characters, while the slash stays as it is.
    EXPECT_EQ(copy.MatchName, "名人战 ＂决赛＂ /＞");
    EXPECT_EQ(copy.WPlayer, original.WPlayer);
    EXPECT_EQ(copy.BPlayer, original.BPlayer);
    EXPECT_EQ(copy.MatchTime, original.MatchTime);
    EXPECT_EQ(copy.MainVersion, original.MainVersion);
    EXPECT_EQ(copy.MinorVersion, original.MinorVersion);
    EXPECT_EQ(copy.CopyRight, original.CopyRight);
    EXPECT_EQ(copy.InitStep()->ShapeStr, "BAAWBB");
    EXPECT_EQ(copy.InitStep()->Comment, "黑先");
    EXPECT_EQ(copy.InitStep()->GraphStr, "ACC");
    EXPECT_EQ(copy.InitDrawing(), kCircle);
    EXPECT_EQ(copy.InitStep()->chosenPointStr, original.InitStep()->chosenPointStr);
    EXPECT_EQ(rootText(copy), rootText(original));
    const auto* line = copy.Content()->leftmost();
    // The drawing without points is gone after the round trip, and only the line remains.
    EXPECT_EQ(line->getCurrentStepNode(2)->DrawingData, kLine);
    EXPECT_EQ(line->Right()->getCurrentStepNode(3)->DrawingData, kCircle);
    // Loading puts the cursor on the main line's last move.
    EXPECT_EQ(copy.CurrentStep, line->LastNode());
    // rootText above wrote the drawings into the original's stream again, so it is emptied for the
    // checks that follow.
    original.DrawingDataStream.clear();
}

TYPED_TEST(RecordFile, SavedRecordsLoadBackTheSame)
{
    testsupport::TempDir dir;
    TypeParam original;
    fillRecord(original);

    // SaveToFile writes the drawings into the file and leaves DrawingDataStream empty and
    // RefDataURL "#".
    original.SaveToFile(dir.file("record.qp"));
    EXPECT_TRUE(original.DrawingDataStream.empty());
    EXPECT_EQ(original.RefDataURL, "#");
    TypeParam fromFile;
    Messages messages;
    messages.attach(fromFile);
    fromFile.LoadFromFile(dir.file("record.qp"));
    expectSameRecord(fromFile, original);
    EXPECT_EQ(messages.sent, std::vector<std::string>{"0"});

    platform::MemoryStream stream;
    // The prefix shows that SaveToStream writes at the current position, not from the start of the
    // stream.
    stream.writeExact(std::string("prefix"));
    original.SaveToStream(stream);
    EXPECT_TRUE(original.DrawingDataStream.empty());
    const auto written = stream.bytes().subspan(6);
    // The stream saver's first four bytes differ from the file saver's, yet the stream still loads
    // back to the same record.
    EXPECT_EQ(std::vector<std::uint8_t>(written.begin(), written.begin() + 4), (std::vector<std::uint8_t>{0xd0, 7, 0, 0}));
    TypeParam fromStream;
    platform::MemoryStream saved(written);
    fromStream.LoadFromStream(saved);
    expectSameRecord(fromStream, original);

    // Saving what was loaded gives the same file again.
    fromFile.SaveToFile(dir.file("again.qp"));
    EXPECT_EQ(platform::readWholeFile(dir.file("again.qp")).toVector(),
              platform::readWholeFile(dir.file("record.qp")).toVector());
}

TYPED_TEST(RecordFile, TextsThatLookLikeTheFileStructureStayInside)
{
    TypeParam record;
    record.BoardSize = 19;
    record.InitStep()->ShapeStr = "BAA";
    // Only the closing tag of the element holding the text is altered. In the setup comment
    // "</Init>" gets a full-width slash, but "</Steps>" stays.
    record.InitStep()->Comment = "see </Init> and </Steps>";
    record.MatchName = "a\" /><Steps> <![CDATA[B[AA];]]></Steps>";
    // In a move comment "</Steps>" is altered but "]]>" is kept, because cdataContent runs to the
    // last "]]>".
    record.LoadFromString("B[DD]<C x ]]> y </Steps> z/C>;W[EE];");
    platform::MemoryStream stream;
    record.SaveToStream(stream);
    TypeParam copy;
    stream.seek(0);
    copy.LoadFromStream(stream);
    // In the attribute the quote and > become full-width, so the value cannot close the tag.
    EXPECT_EQ(copy.MatchName, "a＂ /＞<Steps＞ <![CDATA[B[AA];]]＞</Steps＞");
    EXPECT_EQ(copy.InitStep()->Comment, "see <／Init> and </Steps>");
    EXPECT_EQ(rootText(copy), "B[DD]<C x ]]> y <／Steps> z/C>;W[EE];\r\n");
}

TYPED_TEST(RecordFile, DrawingsGoToASideFileOnlyNextToTheRecord)
{
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir.file("records"));
    const std::string main = dir.file("records/main.qp");

    TypeParam record;
    fillRecord(record);
    // A bare file name, so the drawings are written to that file beside the record.
    record.RefDataURL = "drawings.dat";
    record.SaveToFile(main);
    const auto side = platform::readWholeFile(dir.file("records/drawings.dat")).toVector();
    ASSERT_GE(side.size(), 4u);
    // The side file starts with the same four bytes as a record file.
    EXPECT_EQ(std::vector<std::uint8_t>(side.begin(), side.begin() + 4), (std::vector<std::uint8_t>{0xb8, 0x0b, 0, 0}));
    const auto mainBytes = platform::readWholeFile(main).toVector();
    // The main file's second value is zero, so no drawing bytes are kept in it.
    EXPECT_EQ(std::vector<std::uint8_t>(mainBytes.begin(), mainBytes.begin() + 8),
              (std::vector<std::uint8_t>{0xb8, 0x0b, 0, 0, 0, 0, 0, 0}));

    // The file loader takes the drawings back from the side file; a stream has none to read.
    TypeParam fromFile;
    fromFile.LoadFromFile(main);
    EXPECT_EQ(fromFile.RefDataURL, "drawings.dat");
    EXPECT_EQ(fromFile.InitDrawing(), kCircle);
    EXPECT_EQ(fromFile.Content()->leftmost()->getCurrentStepNode(2)->DrawingData, kLine);
    platform::MemoryStream stream(mainBytes);
    TypeParam fromStream;
    fromStream.LoadFromStream(stream);
    EXPECT_TRUE(fromStream.InitDrawing().empty());
    // Without the side file the three lines still load, and the move text written is the same.
    EXPECT_EQ(fromStream.Content()->Count(), 3);
    EXPECT_EQ(fromStream.SaveToString_EX(), record.SaveToString_EX());

    // A link naming another folder is never written: the drawings stay in the record file.
    for (const std::string& link :
         std::vector<std::string>{"../outside.dat", dir.file("absolute.dat"), "sub/inner.dat", "..", "a\\b.dat"}) {
        // Parent folders, absolute paths, subfolders, ".." alone and a backslash all count as
        // other folders.
        TypeParam loaded;
        loadBytes(loaded, file3000(fixtures::recordText({.link = link, .steps = "B[DD];\r\n"})));
        EXPECT_EQ(loaded.RefDataURL, link);
        loaded.InitDrawing() = kCircle;
        // Each save overwrites main and puts the drawings inside it, so reloading main alone finds
        // them.
        loaded.SaveToFile(main);
        EXPECT_FALSE(std::filesystem::exists(dir.file("outside.dat"))) << link;
        EXPECT_FALSE(std::filesystem::exists(dir.file("absolute.dat"))) << link;
        EXPECT_FALSE(std::filesystem::exists(dir.file("records/sub"))) << link;
        TypeParam again;
        again.LoadFromFile(main);
        EXPECT_EQ(again.InitDrawing(), kCircle) << link;
    }
}

TYPED_TEST(RecordFile, LoadFromStringReadsMoveTexts)
{
    TypeParam record;
    Messages messages;
    messages.attach(record);
    // An empty text sends no message.
    record.LoadFromString("");
    EXPECT_TRUE(messages.sent.empty());
    // Each non-empty text sends one "0".
    record.LoadFromString("B[DD];W[VV]1<V B[EE];/V>;");
    record.LoadFromString("B[QQ];");
    EXPECT_EQ(messages.sent, (std::vector<std::string>{"0", "0"}));
    EXPECT_EQ(record.CurrentStep->x, 16);
    if constexpr (isProblem<TypeParam>) {
        // Legacy markers are converted and each text replaces the lines.
        EXPECT_EQ(rootText(record), "B[QQ];\r\n");
        record.LoadFromString("B[DD];W[VV]1<V B[EE];/V>;");
        EXPECT_EQ(rootText(record), "B[DD];B[EE];\r\n");
        record.LoadFromString_EX("B[CC];");
        EXPECT_EQ(rootText(record), "B[CC];\r\n");
    } else {
        // A plain move text is added as a further root line, read as it stands.
        EXPECT_EQ(record.Content()->Count(), 2);
        EXPECT_EQ(record.Content()->leftmost()->Count(), 2);
    }

    // Every root line is hooked: drawings on a main solution are written too.
    TypeParam hooked;
    // LoadFromString hooks the main solution line as well, so a drawing set later on its last move
    // gets a D tag when written.
    hooked.LoadFromString("B[DD];\r\n<M B[DD];W[EE];/M>\r\n");
    hooked.Content()->rightmost()->LastNode()->DrawingData = kLine;
    // Emptying the drawing bytes first makes that drawing land at offset 0.
    hooked.DrawingDataStream.clear();
    EXPECT_EQ(hooked.Content()->SGFStr(), "B[DD];\r\n<M B[DD];W[EE]<D 0/D>;/M>\r\n");
}

TYPED_TEST(RecordFile, SaveToStringWritesTheMainLineWithoutTags)
{
    TypeParam record;
    fillRecord(record);
    // These savers write no drawings, so non-empty drawing bytes are left as they are.
    record.DrawingDataStream = {1, 2, 3};
    const std::string expected =
        "13\r\n2024-05-01\r\n李昌镐[9段]\r\n曹薰铉\r\n\r\n名人战 \"决赛\" />\r\n\r\n\r\n2\r\n7\r\n版权\r\nB[DD];W[QQ];B[WW];";
    // Eleven header lines, then only the main line's moves, without tags, variations or other root
    // lines.
    EXPECT_EQ(record.SaveToString(), expected);
    EXPECT_EQ(record.SaveToString_EX(), "B[DD];W[QQ];B[WW];");
    EXPECT_EQ(record.DrawingDataStream, (std::vector<std::uint8_t>{1, 2, 3}));

    // From the main solution the main line to its left is taken; without a main line nothing.
    record.SwitchToMainSolve();
    EXPECT_EQ(record.SaveToString_EX(), "B[DD];W[QQ];B[WW];");
    TypeParam empty;
    EXPECT_EQ(empty.SaveToString(), "");
    TypeParam onlyRef;
    onlyRef.LoadFromString("<R B[DD];/R>");
    // A record with only a reference line has no main line and writes nothing.
    EXPECT_EQ(onlyRef.SaveToString(), "");
}

TEST(RecordText, ScannerTokensAndClosings)
{
    RecordTextScanner scanner("  <Init> <![CDATA[\r\nI[00]\r\n]]>\r\n</Init>");
    // Blanks and line ends are skipped, and < and > each come out as a token of their own.
    EXPECT_EQ(scanner.ReadXmlToken(), "<");
    EXPECT_EQ(scanner.ReadXmlToken(), "Init");
    EXPECT_EQ(scanner.ReadXmlToken(), ">");
    EXPECT_EQ(scanner.ReadXmlToken(), "<");
    EXPECT_EQ(scanner.ReadXmlToken(), "!");
    EXPECT_EQ(scanner.ReadXmlToken(), "[");
    // "CDATA[" comes out as one token that ends after its bracket.
    EXPECT_EQ(scanner.ReadXmlToken(), "CDATA[");
    // A closing string that is missing returns nothing and leaves the position unchanged, so the
    // next call still finds "]]>".
    EXPECT_EQ(scanner.ReadUntilStr("/Nothing"), "");
    EXPECT_EQ(scanner.ReadUntilStr("]]>"), "\r\nI[00]\r");
    EXPECT_EQ(scanner.ReadXmlToken(), "<");
    EXPECT_EQ(scanner.ReadXmlToken(), "/");
    EXPECT_EQ(scanner.ReadXmlToken(), "Init");
    EXPECT_EQ(scanner.ReadXmlToken(), ">");
    // At the end of the input the scanner returns an empty token.
    EXPECT_EQ(scanner.ReadXmlToken(), "");

    // Values are trimmed, blanks around = are allowed, and an attribute without a quoted value is
    // dropped.
    const auto attributes = readAttributes(" CopyRight=\" a b \" \r\nMainVersion = \"3\" broken= ");
    ASSERT_EQ(attributes.size(), 2u);
    EXPECT_EQ(attributes[0], (std::pair<std::string, std::string>{"CopyRight", "a b"}));
    EXPECT_EQ(attributes[1], (std::pair<std::string, std::string>{"MainVersion", "3"}));
    // cdataContent runs to the last "]]>", so one inside the content is kept, and the blanks
    // around the content are trimmed.
    EXPECT_EQ(cdataContent("> <![CDATA[ B[DD]<C a ]]> b/C>; ]]>\r\n"), "B[DD]<C a ]]> b/C>;");
}

}  // namespace
