// Turning SGF problem files into move text and header lists.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/core/Stream.h"
#include "platform/core/TextCodec.h"
#include "records/MoveText.h"
#include "records/SgfImport.h"
#include "records/SgfLineMarks.h"
#include "records/TAliasQipu.h"

namespace {

using namespace records;
using namespace std::string_literals;
using records::TNodeEndType;

struct Imported {
    std::vector<std::string> headers;
    std::string text;
};

Imported import(std::string_view bytes)
{
    Imported result;
    platform::MemoryStream stream(std::string{bytes});
    ImportSgfText(&stream, result.headers, result.text);
    return result;
}

std::vector<std::string> headersWith(std::string size, int index = 0, std::string value = "")
{
    std::vector<std::string> headers(kSgfHeaderLines);
    headers[0] = std::move(size);
    if (index > 0)
        headers[index] = std::move(value);
    return headers;
}

TEST(SgfImport, ProblemFilesGiveTheirTreeThenTheSolution)
{
    struct Case {
        const char* name;
        std::string sgf;
        std::string text;
    };
    const Case cases[] = {
        // Black plays first, so the setup move is white's; the only line solves.
        {"setup stones and one variation", "(;SZ[19]AB[aa][bb]AW[cc](;B[dd];W[ee]))",
         "W[CCBAABBB];B[DD];W[EE]<E 1/E>;<M W[CCBAABBB];B[DD];W[EE]<E 1/E>;/M>"},
        {"no variation", "(;AB[aa];B[bb];W[cc])", "B[AA];B[BB];W[CC]<E 1/E>;<M B[AA];B[BB];W[CC]<E 1/E>;/M>"},
        // The first variation is the main line, the others hang on the move they branch from, nested as
        // in the file; unmarked, only the main line solves.
        {"two siblings", "(;AB[aa](;B[bb])(;B[cc];W[dd]))",
         "B[AA]<V B[CC];W[DD]<E 3/E>;/V>;B[BB]<E 1/E>;<M B[AA];B[BB]<E 1/E>;/M>"},
        {"nested variations", "(;AB[aa](;B[bb])(;B[cc];W[dd](;B[ee])(;B[ff])))",
         "B[AA]<V B[CC];W[DD]<V B[FF]<E 3/E>;/V>;B[EE]<E 3/E>;/V>;B[BB]<E 1/E>;<M B[AA];B[BB]<E 1/E>;/M>"},
        // The right line is the solution wherever it stands.
        {"the right line last", "(;AB[aa](;B[bb];W[cc]C[Wrong.])(;B[dd];W[ee]C[Correct.]))",
         "B[AA]<V B[DD];W[EE]<C CORRECT./C><E 1/E>;/V>;B[BB];W[CC]<C WRONG./C><E 3/E>;<M B[AA];B[DD];W[EE]<C "
         "CORRECT./C><E 1/E>;/M>"},
        // A main line that goes on in variations is solved only at their ends.
        {"a main line going on in variations", "(;AB[cr];B[bs];W[cs](;B[ds];W[as])(;B[as];W[ds]))",
         "B[CS];B[BT];W[CT]<V B[AT];W[DT]<E 3/E>;/V>;B[DT];W[AT]<E 1/E>;<M B[CS];B[BT];W[CT];B[DT];W[AT]<E 1/E>;/M>"},
        {"setup nodes merged into the first", "(;GM[1]SZ[19];AW[cc];AB[aa](;B[dd]))",
         "W[CCBAA];B[DD]<E 1/E>;<M W[CCBAA];B[DD]<E 1/E>;/M>"},
        {"letters skip I", "(;AB[hh][ii][ss];W[pd])", "B[HHBJJBTT];W[QD]<E 1/E>;<M B[HHBJJBTT];W[QD]<E 1/E>;/M>"},
        {"marks in the first node and later", "(;AB[aa]MA[bb]TR[cc];B[dd]MA[ee]TR[ff]CR[gg]SQ[hh])",
         "B[AA]<T 3BB1CC /T>;B[DD]<T 3EE1FF0GG4HH /T><E 1/E>;<M B[AA]<T 3BB1CC /T>;B[DD]<T 3EE1FF0GG4HH /T><E 1/E>;/M>"},
        {"labels of one letter", "(;AB[aa]LB[bb:A][cc:1][dd:甲][ee:ab];B[dd]LB[ff:c])",
         "B[AA]<T aBB /T>;B[DD]<T cFF /T><E 1/E>;<M B[AA]<T aBB /T>;B[DD]<T cFF /T><E 1/E>;/M>"},
        {"annotations next to a move", "(;AB[aa];B[dd]HO[1]DO[]GB[1])", "B[AA];B[DD]<E 1/E>;<M B[AA];B[DD]<E 1/E>;/M>"},
        {"comments upper-cased without blanks", "(;AB[aa]C[Black to play];B[bb]C[good\\] move [a])",
         "B[AA]<C BLACKTOPLAY/C>;B[BB]<C GOOD】MOVE[A/C><E 1/E>;<M B[AA]<C BLACKTOPLAY/C>;B[BB]<C GOOD】MOVE[A/C><E "
         "1/E>;/M>"},
        // An engine's comment keeps its "[" on a move as on the setup node.
        {"a \"[\" in comments of either node",
         "(;GM[1]FF[4]AP[GNU Go:3.8]SZ[19]AB[pd]C[GNU [13k\\]: engine];W[dp]C[GNU [13k\\]: engine])",
         "B[QD]<C GNU[13K】:ENGINE/C>;W[DQ]<C GNU[13K】:ENGINE/C><E 1/E>;<M B[QD]<C GNU[13K】:ENGINE/C>;W[DQ]<C "
         "GNU[13K】:ENGINE/C><E 1/E>;/M>"},
        // Passes the board replies with stay; "tt", an empty move and a point off the board are passes.
        {"passes as replies", "(;SZ[9]AB[aa];B[bb];W[tt];B[cc];W[];B[dd];W[zz];B[ee])",
         "B[AA];B[BB];W[WW];B[CC];W[WW];B[DD];W[WW];B[EE]<E 1/E>;<M B[AA];B[BB];W[WW];B[CC];W[WW];B[DD];W[WW];B[EE]<E "
         "1/E>;/M>"},
        // A pass where the student is to play is none of his: the move after it is; its comment and
        // stones go with the moves around it.
        {"a pass that opens a variation", "(;AB[aa](;B[]C[tenuki];W[bb]))", "B[AA]<C TENUKI/C>;W[BB]<E 1/E>;<M B[AA]<C "
                                                                            "TENUKI/C>;W[BB]<E 1/E>;/M>"},
        {"stones added on a pass ride on the next move", "(;AB[aa];B[]AB[cc];W[ff])",
         "B[AA];W[FFBCC]<E 1/E>;<M B[AA];W[FFBCC]<E 1/E>;/M>"},
        {"a move that opens a variation", "(;AB[aa](;W[cc]C[try];B[bb]))",
         "B[AA];W[CC]<C TRY/C>;B[BB]<E 1/E>;<M B[AA];W[CC]<C TRY/C>;B[BB]<E 1/E>;/M>"},
        {"a move and stones in the root", "(;SZ[19]AB[cc]B[aa];W[bb])",
         "B[AABCC];W[BB]<E 1/E>;<M B[AABCC];W[BB]<E 1/E>;/M>"},
        // Stones added on a move are the move's own.
        {"stones added on a move", "(;AB[aa];B[bb]AB[cc][dd]AW[ee];W[ff])",
         "B[AA];B[BBBCCBDDWEE];W[FF]<E 1/E>;<M B[AA];B[BBBCCBDDWEE];W[FF]<E 1/E>;/M>"},
        // The game tree starts at the first "(" that ";" follows.
        {"a note with \"(\" before the game tree", "Notes (see below)\n(;AB[aa];B[bb])",
         "B[AA];B[BB]<E 1/E>;<M B[AA];B[BB]<E 1/E>;/M>"},
        {"a mail header before the game tree", "From: go@example.org (Go Club)\r\nSubject: problem (1)\r\n\r\n( \r\n;AB[aa](;B[bb]))",
         "B[AA];B[BB]<E 1/E>;<M B[AA];B[BB]<E 1/E>;/M>"},
        {"names as comments", "(;AB[aa]N[答案];B[bb]C[x];N[note])", "B[AA];B[BB]<C X/C><E 1/E>;<M B[AA];B[BB]<C X/C><E 1/E>;/M>"},
        {"structure inside a comment is text", "(;AB[aa]C[a (b); \"c\" <d>\\\\];B[bb])",
         "B[AA]<C A(B);\"C\"＜D＞\\/C>;B[BB]<E 1/E>;<M B[AA]<C A(B);\"C\"＜D＞\\/C>;B[BB]<E 1/E>;/M>"},
        {"a comment cannot close its tag", "(;AB[aa]C[x/C><E 1/E>];B[bb])",
         "B[AA]<C X/C＞＜E1/E＞/C>;B[BB]<E 1/E>;<M B[AA]<C X/C＞＜E1/E＞/C>;B[BB]<E 1/E>;/M>"},
        // Without setup stones the first moves hang on a pass, one line's as much as several, so the board
        // starts empty and asks for the first move; the question goes with the pass.
        {"a root without stones", "(;SZ[19]C[Game];B[pd];C[note]TR[aa];W[dp])",
         "W[WW]<C GAME/C>;B[QD]<C NOTE/C><T 1AA /T>;W[DQ]<E 1/E>;<M W[WW]<C GAME/C>;B[QD]<C NOTE/C><T 1AA /T>;W[DQ]<E 1/E>;/M>"},

        // Stones that ride on one line's first move are the position, seen before the student plays.
        {"one line whose first move carries stones", "(;SZ[9];W[cc]AB[aa][bb];W[ii])",
         "W[CCBAABBB];W[JJ]<E 1/E>;<M W[CCBAABBB];W[JJ]<E 1/E>;/M>"},
        {"a question in a root without stones", "(;GM[1]SZ[9]C[Black to play and live](;B[ee];W[dd])(;B[dd];W[ee]))",
         "W[WW]<C BLACKTOPLAYANDLIVE/C><V B[DD];W[EE]<E 3/E>;/V>;B[EE];W[DD]<E 1/E>;<M W[WW]<C "
         "BLACKTOPLAYANDLIVE/C>;B[EE];W[DD]<E 1/E>;/M>"},
        {"a move after its comment", "(;AB[aa];C[hint]B[bb])",
         "B[AA];B[BB]<C HINT/C><E 1/E>;<M B[AA];B[BB]<C HINT/C><E 1/E>;/M>"},
        {"compressed point lists", "(;AB[aa:bb]AW[cc];B[dd])",
         "W[CCBAABBABABBBB];B[DD]<E 1/E>;<M W[CCBAABBABABBBB];B[DD]<E 1/E>;/M>"},
        {"only the first game tree", "(;AB[aa];B[bb])(;AB[cc];B[dd])", "B[AA];B[BB]<E 1/E>;<M B[AA];B[BB]<E 1/E>;/M>"},
        {"blanks between the parts", " ( ; A B [aa] \r\n [bb] ( ; B [ cc ] ) ) ",
         "B[AABBB];B[CC]<E 1/E>;<M B[AABBB];B[CC]<E 1/E>;/M>"},
    };
    for (const Case& c : cases) {
        const Imported imported = import(c.sgf);
        EXPECT_EQ(imported.text, c.text) << c.name;
    }
}

TEST(SgfImport, TheResultLoadsAsAProblemWithEveryLineAndItsSolution)
{
    const Imported imported = import("(;SZ[19]AB[aa][bb]AW[cc]C[黑先](;B[dd];W[ee]C[失败])(;B[ff]C[正解];W[gg]))");
    EXPECT_EQ(imported.headers, headersWith("19"));
    fordead::TAliasQipu record;
    record.LoadFromString(imported.text);
    auto* main = record.Content()->leftmost();
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(main->Count(), 3);
    // Black plays first: the setup stones ride on the white one.
    auto* setup = main->HeadNode();
    EXPECT_EQ(setup->sColor, 2);
    EXPECT_EQ(setup->x, 3);
    EXPECT_EQ(setup->y, 3);
    EXPECT_EQ(setup->ShapeStr, "BAABBB");
    EXPECT_EQ(setup->Comment, "黑先");
    // The main line is the first variation, ending wrong; the second hangs on the setup.
    EXPECT_EQ(main->getCurrentStepNode(2)->x, 4);
    EXPECT_EQ(main->getCurrentStepNode(3)->NodeEnd, TNodeEndType::tneError);
    auto* right = setup->CheckNode("F6");
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(right->Comment, "正解");
    ASSERT_NE(right->nextNode(), nullptr);
    EXPECT_EQ(right->nextNode()->x, 7);
    EXPECT_EQ(right->nextNode()->NodeEnd, TNodeEndType::tneSolve);
    // The solution is the right line.
    ASSERT_TRUE(record.SwitchToMainSolve());
    const auto* solution = record.Content()->CurrentSub();
    ASSERT_EQ(solution->Count(), 3);
    EXPECT_EQ(solution->getCurrentStepNode(2)->x, 6);
    EXPECT_EQ(solution->getCurrentStepNode(3)->NodeEnd, TNodeEndType::tneSolve);
}

// The end type at the end of a line of the imported tree, the line given by its SGF points from the
// setup; none when the points leave the tree or the line goes on.
std::optional<TNodeEndType> endOfLine(fordead::TAliasQipu& record, std::vector<std::string> points)
{
    auto* node = record.Content()->leftmost()->HeadNode();
    for (const std::string& point : points) {
        const std::string cell = std::string(1, SgfLetterToBoardLetter(static_cast<char>(point[0] - 'a' + 'A'))) +
                                 std::to_string(point[1] - 'a' + 1);
        node = node ? node->CheckNode(cell) : nullptr;
    }
    if (!node || node->nextNode())
        return std::nullopt;
    return node->NodeEnd;
}

// Lines end solving the problem ("solve") or failing it ("error"): by the file's marks where it marks a
// line right; where it marks none, the main line solves.
TEST(SgfImport, RightAndWrongLinesAreToldApart)
{
    constexpr auto solve = TNodeEndType::tneSolve;
    constexpr auto error = TNodeEndType::tneError;
    struct Line {
        std::vector<std::string> points;
        TNodeEndType end;
    };
    struct Case {
        const char* name;
        const char* sgf;
        std::vector<Line> lines;
    };
    const Case cases[] = {
        {"a teaching site's RIGHT, the others unmarked",
         "(;AB[aa](;B[bb];W[cc])(;B[dd];W[ee]C[Well done!RIGHT])(;B[ff]C[ko]))",
         {{{"bb", "cc"}, error}, {{"dd", "ee"}, solve}, {{"ff"}, error}}},
        {"Correct and Wrong with WV",
         "(;AB[aa](;B[bb]C[Correct.])(;B[cc]WV[];W[dd];B[ee];W[ff]C[Wrong; advantageous ko.]))",
         {{{"bb"}, solve}, {{"cc", "dd", "ee", "ff"}, error}}},
        {"several right lines", "(;AB[aa](;B[bb];W[cc]C[RIGHT])(;B[bb];W[dd];B[ee]C[RIGHT])(;B[ff]))",
         {{{"bb", "cc"}, solve}, {{"bb", "dd", "ee"}, solve}, {{"ff"}, error}}},
        {"a wrong try refuted in a sub-variation",
         "(;AB[aa](;B[bb];W[cc](;B[dd]C[Correct.])(;B[ee]WV[];W[dd]C[Wrong.])))",
         {{{"bb", "cc", "dd"}, solve}, {{"bb", "cc", "ee", "dd"}, error}}},
        // Names mark the lines of Chinese collections; a variation that repeats the right first move
        // goes on from it.
        {"names 正解, 变化 and 失败",
         "(;AB[aa](;C[审题]N[审题])(;B[bb]N[正解];W[cc];B[dd]C[白死。])(;B[bb]N[变化];W[dd];B[cc])(;B[ee]N[失败1];W[bb]))",
         {{{"bb", "cc", "dd"}, solve}, {{"bb", "dd", "cc"}, solve}, {{"ee", "bb"}, error}}},
        {"a line marked wrong after the right first move", "(;AB[aa](;B[bb]N[正解];W[cc];B[dd])(;B[bb]N[失败];W[cc];B[ee]))",
         {{{"bb", "cc", "dd"}, solve}, {{"bb", "cc", "ee"}, error}}},
        // An unmarked line goes on from a first move that a later variation repeats and marks, on the move
        // itself or on a node without a move right before it.
        {"the repeated move marked", "(;AB[aa](;B[bb];W[cc];B[dd])(;B[bb]C[Correct];W[ee]))",
         {{{"bb", "cc", "dd"}, solve}, {{"bb", "ee"}, solve}}},
        {"a comment before the repeated move", "(;AB[aa](;B[bb];W[cc];B[dd])(;C[Correct];B[bb];W[ee]))",
         {{{"bb", "cc", "dd"}, solve}, {{"bb", "ee"}, solve}}},
        {"a comment that opens the variation marks it", "(;AB[aa](;B[bb];W[cc])(;C[失败图];W[dd];B[ee]))",
         {{{"bb", "cc"}, solve}, {{"dd", "ee"}, error}}},
        // Without a line marked right, SGF's main line is the answer.
        {"nothing marked", "(;AB[aa](;B[bb];W[cc];B[dd])(;B[ee];W[ff]))", {{{"bb", "cc", "dd"}, solve}, {{"ee", "ff"}, error}}},
        {"only a wrong line marked", "(;AB[aa](;W[mh];B[nh])(;W[nh];B[lh]C[shi bai tu]))",
         {{{"mh", "nh"}, solve}, {{"nh", "lh"}, error}}},
        {"the main line marked wrong", "(;AB[aa](;B[bb]C[Wrong])(;B[cc])(;B[dd]))",
         {{{"bb"}, error}, {{"cc"}, solve}, {{"dd"}, error}}},
        {"annotations", "(;AB[aa](;B[bb]BM[1])(;B[cc]TE[1])(;B[dd]))", {{{"bb"}, error}, {{"cc"}, solve}, {{"dd"}, error}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fordead::TAliasQipu record;
        record.LoadFromString(import(c.sgf).text);
        for (const Line& line : c.lines)
            EXPECT_EQ(endOfLine(record, line.points), line.end) << line.points.front() << " " << line.points.size();
    }
}

TEST(SgfImport, CommentsAndNamesMarkLinesByTheirWords)
{
    struct Case {
        const char* text;
        SgfLineMark mark;
    };
    const Case cases[] = {
        {"RIGHT", SgfLineMark::Right},
        {"Well done! :)RIGHT", SgfLineMark::Right},
        {"Correct.", SgfLineMark::Right},
        {"Correct Answer If Black plays", SgfLineMark::Right},
        {"CORRECT Black should attack", SgfLineMark::Right},
        {"Also correct.", SgfLineMark::Right},
        {"Right! A ko where Black takes first!", SgfLineMark::Right},
        {"正解图\n飞扬围棋出品", SgfLineMark::Right},
        {"以上为第33图正解", SgfLineMark::Right},
        {"劫杀正解。", SgfLineMark::Right},
        {"정답", SgfLineMark::Right},
        {"+", SgfLineMark::Right},
        {" + ", SgfLineMark::Right},
        {"+Seki in sente", SgfLineMark::Right},
        {"[OK]", SgfLineMark::Right},
        {"[OK\\]", SgfLineMark::Right},
        {"\\[OK\\]", SgfLineMark::Right},
        {"[OK\\] É um ko.", SgfLineMark::Right},
        {" [OK\\]Você evitou o corte!", SgfLineMark::Right},
        {"OK!", SgfLineMark::Right},
        {"Wrong; advantageous ko.", SgfLineMark::Wrong},
        {"White livesWRONG", SgfLineMark::Wrong},
        // The tag that comes first counts.
        {"WRONG, not RIGHT", SgfLineMark::Wrong},
        {"BRRIGHT, not WRONG", SgfLineMark::Right},
        {"Incorrect, navigate solution for why.", SgfLineMark::Wrong},
        {"Fails.", SgfLineMark::Wrong},
        {"失败图1", SgfLineMark::Wrong},
        {"白粘上，黑失败", SgfLineMark::Wrong},
        {"shi bai tu,bai bao", SgfLineMark::Wrong},
        {"실패", SgfLineMark::Wrong},
        // Prose that uses the words marks nothing.
        {"黑A位夹是第一感，但需要计算确认是否正确。", SgfLineMark::None},
        {"Right side first, then the corner.", SgfLineMark::None},
        {"Correctly played, White lives.", SgfLineMark::None},
        {"Black lives.", SgfLineMark::None},
        {"+1 point for White", SgfLineMark::None},
        {"OK, now White cuts.", SgfLineMark::None},
        {"The [OK] button", SgfLineMark::None},
        {"Okay", SgfLineMark::None},
        {"变化图", SgfLineMark::None},
        {"", SgfLineMark::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SgfTextMark(c.text), c.mark) << c.text;
    // A tag is found wherever in a long comment it stands, after an "R" that starts none.
    for (std::size_t before = 0; before < 150; ++before) {
        const std::string prose = "黑先活。" + std::string(before, 'x') + "Rx";
        EXPECT_EQ(SgfTextMark(prose + "WRONG" + std::string(before % 70, 'y')), SgfLineMark::Wrong) << before;
        EXPECT_EQ(SgfTextMark(prose + "RIGHT" + std::string(before % 70, 'y')), SgfLineMark::Right) << before;
        EXPECT_EQ(SgfTextMark(prose + "RIGH"), SgfLineMark::None) << before;
    }
}

// The setup stones become one move that carries the others, and the board asks for the colour after
// it: that move is of the colour that does not play first (by the file's first move, else PL), as
// long as the setup holds a stone of that colour.
TEST(SgfImport, TheSetupMoveIsOfTheColourThatDoesNotPlayFirst)
{
    struct Case {
        const char* name;
        const char* sgf;
        int colour;
        const char* point;  // in board letters
    };
    const Case cases[] = {
        {"AB listed first, black plays", "(;AB[cr][dr]AW[cq];B[bs])", 2, "CR"},
        {"AW listed first, black plays", "(;AW[cq]AB[cr][dr];B[bs])", 2, "CR"},
        {"AW listed first, white plays", "(;PL[W]AW[cq]AB[cr];W[bs])", 1, "CS"},
        {"PL[W] without moves", "(;PL[W]AW[cq]AB[cr][dr])", 1, "CS"},
        {"PL[B] without moves", "(;AB[cr]AW[cq]PL[B])", 2, "CR"},
        {"the first variation's first move", "(;AB[cr]AW[cq](;B[bs])(;W[bs]))", 2, "CR"},
        {"the first move over PL", "(;PL[W]AW[cq]AB[cr];B[bs])", 2, "CR"},
        // A setup of the colour that plays first keeps it: the board asks for the next move's colour.
        {"only the colour that plays", "(;AB[cr][dr];B[bs])", 1, "CS"},
    };
    for (const Case& c : cases) {
        fordead::TAliasQipu record;
        record.LoadFromString(import(c.sgf).text);
        const auto* setup = record.Content()->leftmost()->HeadNode();
        ASSERT_NE(setup, nullptr) << c.name;
        EXPECT_EQ(setup->sColor, c.colour) << c.name;
        EXPECT_EQ(CorNumToStr(setup->x) + CorNumToStr(setup->y), c.point) << c.name;
    }
}

// FF[1] to FF[3] files write long property names; their upper-case letters are the name.
TEST(SgfImport, LongPropertyNamesOfOldFilesAreRead)
{
    const Imported game = import("(;GaMe[1]FileFormat[3]SiZe[9]PlayerBlack[Ishida]PlayerWhite[Rin]Comment[An old game]"
                                 ";Black[ee];White[cc];Black[gg]Comment[good];White[ge])");
    EXPECT_EQ(game.headers[0], "9");
    EXPECT_EQ(game.headers[5], "RIN");
    EXPECT_EQ(game.headers[6], "ISHIDA");
    EXPECT_EQ(game.text, "W[WW]<C ANOLDGAME/C>;B[EE];W[CC];B[GG]<C GOOD/C>;W[GE]<E 1/E>;<M W[WW]<C ANOLDGAME/C>;B[EE];"
                         "W[CC];B[GG]<C GOOD/C>;W[GE]<E 1/E>;/M>");
    EXPECT_EQ(import("(;SiZe[9]AddBlack[cc][dd]AddWhite[ee];White[ff])").text,
              "B[CCBDDWEE];W[FF]<E 1/E>;<M B[CCBDDWEE];W[FF]<E 1/E>;/M>");
}

TEST(SgfImport, HeaderListHasNineLinesWithAValidBoardSize)
{
    const Imported imported =
        import("(;SZ[13]EV[Cup <1>]RE[B+R]PC[Seoul]DT[2024-05-01]PW[Lee Sedol]PB[Gu Li]WR[9d]BR[9p];B[aa])");
    EXPECT_EQ(imported.headers, (std::vector<std::string>{"13", "CUP＜1＞", "B+R", "SEOUL", "2024-05-01", "LEESEDOL",
                                                          "GULI", "9D", "9P"}));
    struct Case {
        const char* size;
        const char* header;
    };
    const Case cases[] = {{"SZ[9]", "9"},   {"SZ[ 1 ]", "1"},   {"SZ[0]", "19"}, {"SZ[20]", "19"},
                          {"SZ[13:9]", "19"}, {"SZ[99999]", "19"}, {"SZ[-5]", "19"}, {"SZ[]", "19"}, {"", "19"}};
    for (const Case& c : cases)
        EXPECT_EQ(import("(;"s + c.size + "AB[aa])").headers, headersWith(c.header)) << c.size;
    // The size is that of the marks and moves already written: a later SZ (the fuzz target found one in a
    // second setup node, after a label) does not put them off the board.
    const Imported late = import("(;C[x];LB[pp:A](;AW[cc]SZ[5];B[dd])(;B[ee]))");
    EXPECT_EQ(late.headers, headersWith("19"));
    EXPECT_NE(late.text.find("<T aQQ /T>"), std::string::npos) << late.text;
    EXPECT_EQ(import("(;C[x];SZ[5]AB[aa];LB[bb:A];B[cc])").headers, headersWith("5"));
}

TEST(SgfImport, PlayerNamesInHzAreDecoded)
{
    // 李昌 and 黄 in HZ; the HZ form of 黄 holds a ";", which stays inside its value.
    for (const char* charset : {"hz-gb-2312", "HZ-GB-2312"}) {
        const Imported imported = import("(;CA["s + charset + "]PB[~{@n2}~}]PW[~{;F~}]AB[aa];B[bb])");
        EXPECT_EQ(imported.headers[5], "黄") << charset;
        EXPECT_EQ(imported.headers[6], "李昌") << charset;
        EXPECT_EQ(imported.text, "B[AA];B[BB]<E 1/E>;<M B[AA];B[BB]<E 1/E>;/M>") << charset;
    }
    // Without both players or without the charset the values stay as they are.
    EXPECT_EQ(import("(;CA[hz-gb-2312]PB[~{@n2}~}]AB[aa])").headers[6], "~{@N2}~}");
    EXPECT_EQ(DecodeHzText("~{@n2}~}"), "李昌");
}

TEST(SgfImport, TextIsDecodedByMarkCharsetOrContent)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::string comment;
    };
    const Case cases[] = {
        {"code page 936", "(;AB[aa]C[\xD6\xD0])", "中"},
        // A trail byte that is "]" belongs to its character.
        {"code page 936 with a bracket byte", "(;AB[aa]C[\xAD\x5D])", "璢"},
        {"UTF-8 without a mark", "(;AB[aa]C[中])", "中"},
        {"UTF-8 mark", "\xEF\xBB\xBF(;AB[aa]C[中])", "中"},
        {"UTF-16LE mark", "\xFF\xFE(\x00;\x00" "A\x00" "B\x00[\x00" "a\x00" "a\x00]\x00" "C\x00[\x00-N]\x00)\x00"s, "中"},
        // A file that says UTF-8 keeps it over a few damaged bytes.
        {"CA says UTF-8 over a bad byte", "(;CA[utf-8]AB[aa]C[黑先活，注意\x80])", "黑先活，注意\xEF\xBF\xBD"},
        {"CA in upper case", "(;CA[UTF-8]AB[aa]C[黑先活，注意\xFF])", "黑先活，注意\xEF\xBF\xBD"},
        // Bytes that are no UTF-8 in a file that says UTF-8: a Windows code page that reads them whole
        // and as text of its language, else code page 936 (all bytes from iconv).
        {"CA says UTF-8 over code page 949", "(;CA[UTF-8]AB[aa]C[\xC8\xE6 \xBA\xD2\xB0\xE8\xBD\xC2 \xC0\xCC\xBC\xBC\xB5\xB9])",
         "흑불계승이세돌"},
        {"CA says UTF-8 over code page 932", "(;CA[UTF-8]AB[aa]C[\x8D\x95\x90\xE6 \x88\xE4\x8E\x52\x97\x54\x91\xBE])",
         "黒先井山裕太"},
        {"CA says UTF-8 over code page 936", "(;CA[UTF-8]AB[aa]C[\xBA\xDA\xCF\xC8\xBB\xEE\xA3\xAC\xD7\xA2\xD2\xE2])",
         "黑先活，注意"},
        // Other charsets CA names are decoded with that charset, bad bytes substituted.
        {"EUC-KR", "(;FF[4]CA[EUC-KR]AB[aa]C[\xC0\xCC\xBC\xBC\xB5\xB9])", "이세돌"},
        // Pairs of double-byte charsets that are also UTF-8 read as the charset says: 9段, 史勋, 蘇耀.
        {"EUC-KR that is also UTF-8", "(;CA[EUC-KR]AB[aa]C[9\xD3\xAB])", "9段"},
        {"GBK that is also UTF-8", "(;CA[GBK]AB[aa]C[\xCA\xB7\xD1\xAB])", "史勋"},
        {"Big5 that is also UTF-8", "(;CA[Big5]AB[aa]C[\xC4\xAC\xC4\xA3])", "蘇耀"},
        // UTF-8 of three bytes, or bytes the named charset cannot read, are UTF-8 whatever CA says.
        {"UTF-8 that says GB2312", "(;CA[gb2312]AB[aa]C[中])", "中"},
        {"UTF-8 that EUC-KR cannot read", "(;CA[EUC-KR]AB[aa]C[ф])", "ф"},
        // Windows Big5 holds kana and Cyrillic in the ETEN rows; the "]" of a full-width bracket's
        // second byte belongs to it: 依田紀基（ヨダ）, Жаров.
        {"Big5 with kana", "(;CA[big5]AB[aa]C[\xA8\xCC\xA5\xD0\xAC\xF6\xB0\xF2\xA1\x5D\xC7\xE4\xC7\xBC\xA1\x5E])",
         "依田紀基（ヨダ）"},
        {"Big5 with Cyrillic", "(;CA[CP950]AB[aa]C[\xC7\xFA\xC8\x55\xC8\x66\xC8\x64\xC8\x57])", "Жаров"},
        // Seven-bit Japanese: ASCII bytes, a ";" among them, that are no ASCII text.
        {"ISO-2022-JP", "(;CA[ISO-2022-JP]AB[aa]C[\x1B$B0f;3M5B@\x1B(B])", "井山裕太"},
        {"Shift_JIS", "(;CA[Shift_JIS]AB[aa]C[\x88\xE4\x8E\x52\x97\x54\x91\xBE])", "井山裕太"},
        // The second byte of 表 is "\\" in Shift_JIS: it escapes nothing once decoded.
        {"Shift_JIS with a backslash byte", "(;CA[shift_jis]AB[aa]C[\x95\x5C];B[bb]C[x])", "X"},
        {"Latin-1", "(;CA[ISO-8859-1]AB[aa]C[M\xFCller])", "M\xC3\xBCLLER"},
        {"Latin-1 with a stray byte of another charset", "(;CA[ISO-8859-1]AB[aa]C[\x81])", "\xC2\x81"},
        // GB2312 files often hold GBK characters; they are read as code page 936.
        {"GB2312 holding GBK", "(;CA[gb2312]AB[aa]C[\x88\xD2])", "堃"},
        {"a charset iconv does not know", "(;CA[x-unknown-9]AB[aa]C[\xD6\xD0])", "中"},
        {"a charset that is no ASCII superset", "(;CA[UTF-16]AB[aa]C[\xD6\xD0])", "中"},
        {"an ASCII label on bytes that are not ASCII", "(;CA[US-ASCII]AB[aa]C[\xD6\xD0])", "中"},
        {"a name that passes iconv options", "(;CA[ASCII//IGNORE]AB[aa]C[\xD6\xD0])", "中"},
    };
    for (const Case& c : cases) {
        fordead::TAliasQipu record;
        record.LoadFromString(import(c.bytes).text);
        ASSERT_NE(record.CurrentStep, nullptr) << c.name;
        EXPECT_EQ(record.CurrentStep->Comment, c.comment) << c.name;
    }
    // Header values are decoded the same way.
    EXPECT_EQ(import("(;CA[EUC-KR]PB[\xC0\xCC\xBC\xBC\xB5\xB9]PW[Lee]AB[aa])").headers[6], "이세돌");
    // A bad byte in code page 936 text never ends it.
    EXPECT_TRUE(import("(;AB[aa]C[\xFF\xD6\xD0];B[bb])").text.starts_with("B[AA]<C \xEF\xBF\xBD中/C>;B[BB]<E 1/E>;<M "));
}

TEST(SgfImport, AnyInputGivesTheResultShape)
{
    const std::string inputs[] = {
        "", "(", ")", "((;", "(;", "(;)", ";;;", "(;B[aa]", "(;C[never closed", "(;B[aa](;W[bb]", "))(;B[aa])",
        "(;AB[aa](;(;(;B[bb])))", "(;AB[aa]\\", "(;AB[", "(;AB[aa]C[x\\", "garbage without trees", "(;SZ[19]XYZ",
        std::string(5000, '(') + ";B[aa]" + std::string(5000, ')'), std::string(3000, '[')};
    for (const std::string& input : inputs) {
        const Imported imported = import(input);
        EXPECT_EQ(imported.headers.size(), kSgfHeaderLines) << input;
        EXPECT_TRUE(imported.text.find("<M ") != std::string::npos) << input;
        EXPECT_TRUE(imported.text.ends_with("/M>")) << input;
        fordead::TAliasQipu record;
        EXPECT_NO_THROW(record.LoadFromString(imported.text)) << input;
    }
    EXPECT_EQ(import("").text, "<M /M>");

    // No stream: nothing is touched.
    std::vector<std::string> headers{"keep"};
    std::string result = "keep";
    ImportSgfText(nullptr, headers, result);
    EXPECT_EQ(headers, std::vector<std::string>{"keep"});
    EXPECT_EQ(result, "keep");
}

// Nodes of a move alone are read apart from the others: each gives what the same node followed by a blank
// gives, whatever its value and the board, and before whatever comes next.
TEST(SgfImport, MovesAloneReadAsOtherNodes)
{
    const char* const values[] = {"dd", "DD", "jj", "ss", "tt", "TT", "", "d", "ddd", "d:", "a[", ";)", "\\]", "d\\"};
    const char* const sizes[] = {"", "SZ[9]"};
    const char* const after[] = {";W[ee])", "(;W[ee])(;W[ff]))", ")", ""};
    for (const char* size : sizes) {
        for (const char* value : values) {
            for (const char* next : after) {
                const std::string head = "(;"s + size + "AB[aa](;B[" + value + "]";
                const Imported alone = import(head + next);
                const Imported apart = import(head + " " + next);
                EXPECT_EQ(alone.text, apart.text) << head + next;
                EXPECT_EQ(alone.headers, apart.headers) << head + next;
            }
        }
    }
    // The item of a node of a move alone, at a point and a pass.
    EXPECT_EQ(ConvertSgfMoveNode("B[dd]"), "B[DD];");
    EXPECT_EQ(ConvertSgfMoveNode("W[tt]"), "W[WW];");
}

// A "]" closes a value when an even number of "\\" stand right before it, wherever in the value it falls.
TEST(SgfImport, AValueEndsAtTheFirstBracketNoEscapeTakes)
{
    for (std::size_t before = 0; before < 150; ++before) {
        for (std::size_t escapes = 0; escapes < 5; ++escapes) {
            const std::string comment = std::string(before, 'x') + std::string(escapes, '\\');
            const Imported imported = import("(;AB[aa];B[bb]C[" + comment + "];W[cc]C[" + std::string(40, 'y') + "])");
            const bool closes = escapes % 2 == 0;
            EXPECT_EQ(imported.text.find("W[CC]") != std::string::npos, closes) << before << " then " << escapes;
        }
    }
}

TEST(SgfImport, NodeAndPieceConverters)
{
    EXPECT_EQ(ConvertSgfSetupNode("AB[aa][bb]AW[cc]C[x]"), "B[AABBBWCC]<C X/C>;");
    EXPECT_EQ(ConvertSgfSetupNode("W[dd]MA[aa]"), "W[DD]<T 3AA /T>;");
    EXPECT_EQ(ConvertSgfMoveNode("B[dd]C[y]TR[aa]"), "B[DD]<C Y/C><T 1AA /T>;");
    EXPECT_EQ(ConvertSgfMoveNode("C[only]"), "<C ONLY/C>;");
    std::vector<std::string> headers;
    std::string result;
    ConvertSgfPiece("(;SZ[9]AB[aa];MA[bb];B[bb])", headers, result);
    EXPECT_EQ(headers, headersWith("9"));
    EXPECT_EQ(result, "B[AA]<T 3BB /T>;B[BB];");
    ConvertSgfPiece(";W[cc];B[dd]", headers, result);
    EXPECT_EQ(result, "W[CC];B[DD];");

    const char letters[][2] = {{'A', 'A'}, {'H', 'H'}, {'I', 'J'}, {'S', 'T'}, {'T', 'T'}, {'Z', 'Z'}};
    for (const auto& [sgf, board] : letters)
        EXPECT_EQ(SgfLetterToBoardLetter(sgf), board) << sgf;
}

}  // namespace
