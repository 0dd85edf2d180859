// Writing records as SGF files, and reading them back with the importer.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/Stream.h"
#include "records/SgfExport.h"
#include "records/SgfImport.h"
#include "records/TAliasQipu.h"
#include "tests/records/QipuTestSupport.h"
#include "tests/support/TempDir.h"

namespace {

using namespace records;
using namespace qiputest;

// An empty fixture: each TYPED_TEST of SgfExport below runs once for every record type in
// RecordTypes, so all the record classes are held to the same SGF output.
template <typename Q>
class SgfExport : public ::testing::Test {};
TYPED_TEST_SUITE(SgfExport, RecordTypes, RecordTypeNames);

// Joins the parts with "\r\n" after each one, the last included, so an expected file is written
// line by line: {"(;SZ[19]", ")"} gives "(;SZ[19]\r\n)\r\n".
std::string lines(std::initializer_list<std::string_view> parts)
{
    std::string out;
    for (std::string_view part : parts) {
        out += part;
        out += "\r\n";
    }
    return out;
}

TEST(SgfExportText, LineTextsBecomeOneNodePerMove)
{
    // Header lines come first: the size, the date, white's name and rank, black, then further
    // lines of which the sixth is the event and the eighth the result. The moves follow, and the
    // line break and blank inside them do not split a move.
    const std::string lineText = "19\r\n2024\r\n李昌镐[9段]\r\n曹薰铉\r\n首尔\r\n名人战\r\n评注\r\nB+R\r\n1\r\n0\r\n版权\r\n"
                                 "B[DD];W[WW];\r\n B[Z4];W[QQBAA];B[CC];W[UA];B[EE]";
    // Board letters become SGF letters, so QQ (Q being the sixteenth board letter) is pp. WW is
    // the pass tt, Z with a digit is a handicap, and stones after a move's point become AB. W[UA]
    // leaves nothing, U being no board letter, and neither does the final B[EE].
    EXPECT_EQ(QipuStrToSgf(lineText, 19),
              lines({"(;SZ[19]", "CA[UTF-8]", "EV[名人战]", "DT[2024]", "PW[李昌镐]", "WR[9段]", "PB[曹薰铉]", "KM[]",
                     "RE[B+R];", "B[dd];", "W[tt];", "HA[4]AB[pp][dd][pd][dp];", "W[pp]AB[aa];", "B[cc];", ")"}));
}

TEST(SgfExportText, HandicapStonesStandOnTheBoardsOwnStarPoints)
{
    struct Case {
        char count;
        int size;
        const char* properties;
    };
    // Star points lie on the fourth line from each edge (d and p on 19, d and j on 13), and odd
    // counts add the centre (jj on 19, gg on 13); any other count, board or character gives HA
    // alone.
    const Case cases[] = {
        {'4', 19, "HA[4]AB[pp][dd][pd][dp]"},
        {'9', 19, "HA[9]AB[pp][dd][pd][dp][dj][pj][jp][jd][jj]"},
        {'4', 13, "HA[4]AB[jj][dd][jd][dj]"},
        {'5', 13, "HA[5]AB[jj][dd][jd][dj][gg]"},
        {'1', 19, "HA[1]"},
        {'2', 9, "HA[2]"},    // too small a board for handicap stones
        {'5', 12, "HA[5]"},   // no centre on an even board
        {'x', 19, "HA[x]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sgfHandicapProperties(c.count, c.size), c.properties) << c.count << " on " << c.size;
    // Eleven header lines with only the size filled, then a handicap move: the same properties
    // appear in the exported file on a 13 board.
    const std::string lineText = "13\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\nB[Z4];";
    EXPECT_NE(QipuStrToSgf(lineText, 13).find("HA[4]AB[jj][dd][jd][dj];"), std::string::npos);
}

TEST(SgfExportText, ValuesAreEscapedAndPropertiesClosed)
{
    struct Case {
        const char* white;
        const char* expected;
    };
    // The rank is what stands between the last "[" and a "]" that ends the text. Without that
    // ending the whole text is the name, and without a rank the WR line is left out, so PB
    // follows. Every "]" and "\\" in a value is escaped, an open "[" is not.
    const Case cases[] = {
        {"Lee[9p]", "PW[Lee]\r\nWR[9p]\r\n"},
        {"Lee", "PW[Lee]\r\nPB[]\r\n"},
        {"Lee[9p", "PW[Lee[9p]\r\nPB[]\r\n"},
        {"a]b\\c[x]y]", "PW[a\\]b\\\\c]\r\nWR[x\\]y]\r\n"},
        {"a]b\\c[x]y[9p]", "PW[a\\]b\\\\c[x\\]y]\r\nWR[9p]\r\n"},
    };
    for (const Case& c : cases) {
        // The sixth line, the event, holds "name]\" so that escaping is checked on a header other
        // than the players.
        const std::string lineText = std::string("19\r\n\r\n") + c.white + "\r\n\r\n\r\nname]\\\r\n\r\n\r\n\r\n\r\n\r\nB[DD];";
        const std::string sgf = QipuStrToSgf(lineText, 19);
        EXPECT_NE(sgf.find(c.expected), std::string::npos) << c.white << "\n" << sgf;
        EXPECT_NE(sgf.find("EV[name\\]\\\\]"), std::string::npos) << sgf;
    }
    EXPECT_EQ(escapeSgfValue("a]b\\"), "a\\]b\\\\");
}

// A player text is name + "[" + rank + "]"; a name may hold "[" of its own, and comes back whole.
TEST(SgfExportRoundTrip, PlayerNamesWithBracketsComeBackWhole)
{
    struct Case {
        const char* player;
        const char* name;
        const char* rank;
    };
    // The importer upper-cases names, drops blanks and turns an escaped "]" into "】", so "AlphaGo
    // [Master][9p]" comes back as the name ALPHAGO[MASTER】 with the rank 9P.
    const Case cases[] = {
        {"Lee[9p]", "LEE", "9P"},
        {"Lee", "LEE", ""},
        {"AlphaGo [Master][9p]", "ALPHAGO[MASTER】", "9P"},
        {"GnuGo [level 10", "GNUGO[LEVEL10", ""},
        {"黑[业余][5段]", "黑[业余】", "5段"},
    };
    for (const Case& c : cases) {
        fordead::TAliasQipu record;
        record.BoardSize = 19;
        record.WPlayer = c.player;
        record.BPlayer = c.player;
        record.LoadFromString("B[DD];W[EE];");
        std::vector<std::string> headers;
        std::string text;
        ImportSgfBytes(record.SaveToSgfText(), headers, text);
        // Both players were given the same text, so headers 5 and 6 (the names) and 7 and 8 (the
        // ranks) must each come back alike.
        EXPECT_EQ(headers[5], c.name) << c.player;
        EXPECT_EQ(headers[6], c.name) << c.player;
        EXPECT_EQ(headers[7], c.rank) << c.player;
        EXPECT_EQ(headers[8], c.rank) << c.player;
    }
}

TEST(SgfExportText, Helpers)
{
    const char letters[][2] = {{'A', 'a'}, {'h', 'h'}, {'J', 'i'}, {'T', 's'}, {'W', 't'}, {'I', '\0'}, {'U', '\0'}, {'0', '\0'}};
    for (const auto& [board, sgf] : letters)
        EXPECT_EQ(GetSgfCor(board), sgf) << board;
    EXPECT_EQ(GetSgfCorDef('U', '?'), '?');
    // Blanks and tabs are removed along with the line breaks.
    EXPECT_EQ(RemoveLineBreaks("  a\r\n  b\n\t c;  \r\n"), "abc;");
    // Entries are three characters, a kind then a point: 0 gives CR, 1 TR, 3 MA, 4 SQ and a letter
    // an upper-case label. Kinds 2 and 5 and the point UU give nothing, and properties come
    // grouped in that order.
    EXPECT_EQ(sgfMarkProperties("0AA1BB2CC3DD4EEaFFZGG5HH0UU"), "CR[aa]TR[bb]MA[dd]SQ[ee]LB[ff:A][gg:Z]");
    // Stones of the colour passed are written first, with each colour's points gathered under one
    // property.
    EXPECT_EQ(sgfStoneProperties("BAAWBBBCC", 'W'), "AW[bb]AB[aa][cc]");
}

// Both exports go through one writer: a line text that carries tags gives what the record's own
// export gives, setup position, comments and marks included.
TYPED_TEST(SgfExport, LineTextsAndRecordsExportAlike)
{
    // The first move carries the setup: its point and its stones become AB and AW of the root,
    // along with its comment and marks. The <V> variation is not written, WW becomes tt, and the
    // stones after W[FF] become AB on that move.
    const std::string moves = "B[AABBBWCC]<C 黑先 [活]/C><T 1DD/T>;W[EE]<C 好\\棋/C><T 3FF0GGaHH/T><V B[QQ];/V>;"
                              "B[WW];W[FFBGG]<E 1/E>;";
    TypeParam record;
    record.BoardSize = 13;
    record.MatchName = "练习";
    record.WPlayer = "白[5段]";
    record.LoadFromString(moves);
    // The same tags as a line text: eleven header lines with the white player third and the event
    // sixth, then the moves.
    const std::string lineText = "13\r\n\r\n白[5段]\r\n\r\n\r\n练习\r\n\r\n\r\n0\r\n0\r\n\r\n" + moves;
    const std::string expected = lines({"(;SZ[13]", "CA[UTF-8]", "EV[练习]", "DT[]", "PW[白]", "WR[5段]", "PB[]", "KM[]",
                                        "RE[]", "AB[aa][bb]AW[cc]C[黑先 [活\\]]TR[dd];", "W[ee]C[好\\\\棋]CR[gg]MA[ff]LB[hh:A];",
                                        "B[tt];", "W[ff]AB[gg];", ")"});
    EXPECT_EQ(record.SaveToSgfText(), expected);
    EXPECT_EQ(QipuStrToSgf(lineText, 13), expected);
}

TYPED_TEST(SgfExport, RecordsWithoutMovesWriteNoFile)
{
    testsupport::TempDir dir;
    TypeParam empty;
    // Neither record has a move, so no file is created at all, not even an empty one.
    empty.SaveToSgfFile(dir.file("empty.sgf"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("empty.sgf")));
    TypeParam onlySetup;
    onlySetup.InitStep()->ShapeStr = "BAA";
    onlySetup.SaveToSgfFile(dir.file("setup.sgf"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("setup.sgf")));
}

TYPED_TEST(SgfExport, TheMainLineIsWrittenWithItsCommentsAndMarks)
{
    testsupport::TempDir dir;
    TypeParam record;
    record.BoardSize = 19;
    record.MatchName = "练习";
    record.InitStep()->ShapeStr = "BAAWBB";
    record.InitStep()->Comment = "黑先";
    // W[UU] is not written, U being no board letter; the <V> variation and the <M> block after the
    // line are left out too, and the set-up step becomes the root.
    record.LoadFromString("B[DD]<C 好棋 [注]/C><T 3EE1FF/T><V W[PP];/V>;W[EEBFF];B[WW];W[UU];B[GG]<E 1/E>;\r\n"
                          "<M B[DD];W[QQ];/M>\r\n");
    record.SaveToSgfFile(dir.file("game.sgf"));
    const std::string sgf = platform::readWholeFile(dir.file("game.sgf")).toString();
    EXPECT_EQ(sgf, lines({"(;SZ[19]", "CA[UTF-8]", "EV[练习]", "DT[]", "PW[]", "PB[]", "KM[]", "RE[]",
                          "AB[aa]AW[bb]C[黑先];", "B[dd]C[好棋 [注\\]]TR[ff]MA[ee];", "W[ee]AB[ff];", "B[tt];",
                          "B[gg];", ")"}));
}

// Mark and stone entries compared as sets: the SGF file groups them by kind.
std::vector<std::string> entries(std::string_view text)
{
    // Cuts the text into three-character entries (a colour or kind, then a point), drops a shorter
    // rest and sorts them: "WBBBAA" gives {"BAA", "WBB"}.
    std::vector<std::string> out;
    for (std::size_t i = 0; i + 3 <= text.size(); i += 3)
        out.emplace_back(text.substr(i, 3));
    std::sort(out.begin(), out.end());
    return out;
}

template <typename Node>
std::vector<std::string> setupStones(const Node& node)
{
    // The head node's own point counts as one more setup stone, so the position compares equal
    // whichever stone the importer made the node's move; sColor 1 is black.
    std::string stones(1, node.sColor == 1 ? 'B' : 'W');
    stones += CorNumToStr(node.x) + CorNumToStr(node.y) + node.ShapeStr;
    return entries(stones);
}

// Loads an SGF file the way the practice screen does: as a problem.
void importRecord(fordead::TAliasQipu& record, const std::string& sgf)
{
    std::vector<std::string> headers;
    std::string text;
    platform::MemoryStream stream(sgf);
    ImportSgfText(&stream, headers, text);
    record.QipuType = TEditType::teSihuo;
    // The size is read from the first header, which the import has just filled; std::stoi throws
    // if it holds no number.
    record.BoardSize = std::stoi(headers.front());
    record.LoadFromString(text);
}

TEST(SgfExportRoundTrip, AnExportedRecordImportsBackTheSame)
{
    testsupport::TempDir dir;
    const char* files[] = {
        "(;SZ[19]AB[aa][bb]AW[cc]C[黑先活]TR[dd];B[ee]C[好棋\\]]MA[ff];W[gg]LB[hh:a]CR[ii];B[tt];W[jj]SQ[kk]LB[ll:b])",
        "(;SZ[13]AW[cc][dd]AB[aa];W[ee];B[ff]C[正解])",
        "(;SZ[9]AB[aa];B[bb]TR[cc][dd]MA[ee];W[ii])",
        "(;GM[1]FF[4]CA[UTF-8]SZ[19]AB[aa];B[bb];AB[cc][dd];W[ee]AW[ff])",
        "(;SZ[19]AB[pd]C[GNU [13k\\]: engine];W[dp]C[GNU [13k\\]: engine];B[tt]C[a\\\\b];W[])",
        // A root that holds a move with stones of the other colour, then a move of the same colour.
        "(;SZ[19]W[cc]AB[aa][bb];W[ii])",
        // An empty board, whose first move the student plays; a file that opens with a pass.
        "(;SZ[19]C[黑先];B[pd];W[dp])",
        "(;SZ[19]C[Game];B[tt];B[dd];W[ee])",
        // A first move with stones of its own, after a node that only comments.
        "(;SZ[19];C[note];B[bb]AB[aa];W[cc])",
    };
    // Each file goes through an import, an export to a file and a second import, and the two
    // records must agree move for move along the main line.
    for (const char* file : files) {
        fordead::TAliasQipu first;
        importRecord(first, file);
        first.SaveToSgfFile(dir.file("export.sgf"));
        fordead::TAliasQipu second;
        importRecord(second, platform::readWholeFile(dir.file("export.sgf")).toString());
        EXPECT_EQ(second.BoardSize, first.BoardSize) << file;
        const auto* a = first.Content()->leftmost();
        const auto* b = second.Content()->leftmost();
        // Equal counts are asserted first, so the loop below walks both lines to their ends
        // together.
        ASSERT_EQ(b->Count(), a->Count()) << file;
        const auto* x = a->HeadNode();
        const auto* y = b->HeadNode();
        EXPECT_EQ(setupStones(*y), setupStones(*x)) << file;
        EXPECT_EQ(y->sColor, x->sColor) << file;
        for (; x && y; x = x->nextNode(), y = y->nextNode()) {
            // The head node is the setup, whose point and stones were compared above as one set.
            if (x != a->HeadNode()) {
                EXPECT_EQ(y->x, x->x) << file;
                EXPECT_EQ(y->y, x->y) << file;
                EXPECT_EQ(y->sColor, x->sColor) << file;
                EXPECT_EQ(entries(y->ShapeStr), entries(x->ShapeStr)) << file;
            }
            EXPECT_EQ(y->Comment, x->Comment) << file;
            EXPECT_EQ(entries(y->GraphStr), entries(x->GraphStr)) << file;
        }
    }
}

// A problem on an empty board starts from the importer's pass: the file written holds no such pass,
// only the question in its root, and the first move the student plays.
TEST(SgfExportRoundTrip, AnEmptyBoardsPassIsNoMoveOfTheFile)
{
    fordead::TAliasQipu record;
    importRecord(record, "(;SZ[19]C[黑先];B[pd];W[dp])");
    const std::string sgf = record.SaveToSgfText();
    // The pass tt that the importer puts before the first move must not reach the file.
    EXPECT_EQ(sgf.find("[tt]"), std::string::npos) << sgf;
    EXPECT_NE(sgf.find("C[黑先];\r\nB[pd];\r\nW[dp];"), std::string::npos) << sgf;
}

TEST(SgfExportRoundTrip, SetupStonesOfTheSetupNodeComeBackAsTheSetupPosition)
{
    testsupport::TempDir dir;
    forplay::TAliasQipu record;
    record.BoardSize = 19;
    // White stands on aa and black on bb and cc, and the moves then start with white.
    record.InitStep()->ShapeStr = "WAABBBBCC";
    record.InitStep()->Comment = "白先";
    record.LoadFromString("W[DD];B[EE];");
    record.SaveToSgfFile(dir.file("setup.sgf"));
    fordead::TAliasQipu back;
    importRecord(back, platform::readWholeFile(dir.file("setup.sgf")).toString());
    const auto* line = back.Content()->leftmost();
    // The setup node plus the two moves.
    ASSERT_EQ(line->Count(), 3);
    EXPECT_EQ(setupStones(*line->HeadNode()), entries("WAABBBBCC"));
    // White plays first, so the stones ride on a black one.
    EXPECT_EQ(line->HeadNode()->sColor, 1);
    EXPECT_EQ(line->HeadNode()->Comment, "白先");
    // Step 2 is W[DD] and step 3 is B[EE]: x counts columns from 1, so D is 4 and E is 5.
    EXPECT_EQ(line->getCurrentStepNode(2)->x, 4);
    EXPECT_EQ(line->getCurrentStepNode(3)->x, 5);
}

}  // namespace
