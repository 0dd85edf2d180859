/*
 * Tests for TNewNumericBoard, a square grid that holds, for each point, the number of the move
 * last played there. It is filled either from move text (writeFromString, writeOnlyString) or by
 * walking back from a node through its preNode chain (writeToCurrent). A point played again keeps
 * its newest number, and EqualString records the pair as "later=earlier;". lastNumber keeps the
 * highest number reached. The tests also check Clear, Reset, the size limits of the constructor,
 * and a grid resized by its owner.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "records/Coordinates.h"
#include "records/TAliasQipu.h"
#include "records/TNewNumericBoard.h"
#include "tests/support/MessageRecorder.h"

namespace {

using records::TNewNumericBoard;
using records::TSqureInt;

struct Numbered {
    const char* point;  // column and row letters
    int number;
};

// Builds an expected grid of zeros with the listed numbers placed at [row][column], each letter
// made 0-based from coordinateNumber, so "AA" lands at [0][0].
TSqureInt gridWith(int size, const std::vector<Numbered>& numbers)
{
    TSqureInt grid(size, records::TSingleIntLine(size, 0));
    for (const auto& n : numbers)
        grid[records::coordinateNumber(n.point[1]) - 1][records::coordinateNumber(n.point[0]) - 1] = n.number;
    return grid;
}

// The number left from an earlier fill, so that keeping it shows.
constexpr int kEarlier = 77;

struct TextCase {
    const char* name;
    int size;
    const char* text;
    std::vector<Numbered> numbers;
    const char* equal;
    int lastNumber;
};

// In the first case CC is played third and again ninth, so the grid shows 9 there and EqualString
// reads "9=3;". Cases with no readable move expect kEarlier, meaning lastNumber is left as it was.
const TextCase kTexts[] = {
    {"PointPlayedAgainShowsTheLastNumber", 19, "B[AA];W[BB];B[CC];W[DD];B[EE];W[FF];B[GG];W[HH];B[CC];",
     {{"AA", 1}, {"BB", 2}, {"DD", 4}, {"EE", 5}, {"FF", 6}, {"GG", 7}, {"HH", 8}, {"CC", 9}}, "9=3;", 9},
    {"PointPlayedThreeTimes", 19, "B[DD];W[DD];B[DD];", {{"DD", 3}}, "2=1;3=2;", 3},
    {"PassTakesNoNumber", 19, "B[AA];W[BB];B[CC];W[DD];B[WW];W[EE];",
     {{"AA", 1}, {"BB", 2}, {"CC", 3}, {"DD", 4}, {"EE", 5}}, "", 5},
    {"HandicapAndTags", 19, "B[Z4];W[DD]<C nice/C>;B[CC]<C a/C><T ADD/T><E 1/E>;", {{"DD", 1}, {"CC", 2}}, "", 2},
    {"LegacyVariationMarkerIsOneItem", 19, "B[DD];B[VV]2<V W[EE];/V><V W[FF];/V>;W[GG];",
     {{"DD", 1}, {"GG", 2}}, "", 2},
    {"ColumnVIsAPointOnTwentyOneLines", 21, "B[VV];W[AV];B[XX];W[VA];", {{"VV", 1}, {"AV", 2}, {"VA", 3}}, "", 3},
    {"ColumnVIsAMarkerOnNineteenLines", 19, "B[VV];W[AV];B[XX];W[VA];", {}, "", 0},
    {"PointsOffTheBoardTakeNoNumber", 9, "B[TT];W[CC];B[C0];I[00BDDWEE];W[JJ];", {{"CC", 1}, {"JJ", 2}}, "", 2},
    {"LowerCaseLetters", 19, "b[dd];w[ee];", {{"DD", 1}, {"EE", 2}}, "", 2},
    {"LineBreaksBetweenItems", 19, "\r\nB[DD];\r\nW[EE];\r\n", {{"DD", 1}, {"EE", 2}}, "", 2},
    {"LastItemWithoutSemicolon", 19, "B[DD];W[EE]", {{"DD", 1}, {"EE", 2}}, "", 2},
    {"BrokenTailKeepsTheNumberReached", 19, "B[DD];W[EE];B[FF", {{"DD", 1}, {"EE", 2}}, "", 2},
    {"UnclosedTagEndsTheText", 19, "B[DD];W[EE]<C open;B[FF];", {{"DD", 1}}, "", 1},
    {"EmptyTextKeepsTheLastNumber", 19, "", {}, "", kEarlier},
    {"BlankTextKeepsTheLastNumber", 19, " \r\n ", {}, "", kEarlier},
    {"UnreadableTextKeepsTheLastNumber", 19, "garbage", {}, "", kEarlier},
};

class FromText : public testing::TestWithParam<TextCase> {};
void PrintTo(const TextCase& c, std::ostream* out)
{
    *out << c.name;
}

TEST_P(FromText, WriteFromString)
{
    const TextCase& c = GetParam();
    // The grid starts dirty, with an earlier lastNumber, EqualString and a number at [0][0], so
    // the expectations show that a fill clears old numbers and EqualString but keeps lastNumber
    // when no move is read.
    TNewNumericBoard grid(c.size);
    grid.lastNumber = kEarlier;
    grid.EqualString = "1=1;";
    grid.Board[0][0] = 5;
    grid.writeFromString(c.text);
    EXPECT_EQ(grid.Board, gridWith(c.size, c.numbers));
    EXPECT_EQ(grid.GetEqualString(), c.equal);
    EXPECT_EQ(grid.GetLastNumber(), c.lastNumber);

    // writeOnlyString on a fresh grid must give the same board and lastNumber as writeFromString;
    // EqualString is not compared here.
    TNewNumericBoard same(c.size);
    same.lastNumber = kEarlier;
    same.writeOnlyString(c.text);
    EXPECT_EQ(same.Board, grid.Board);
    EXPECT_EQ(same.lastNumber, grid.lastNumber);
}

// Each case is named by its name field, so names must be unique and valid test identifiers.
INSTANTIATE_TEST_SUITE_P(Numbers, FromText, testing::ValuesIn(kTexts),
                         [](const testing::TestParamInfo<TextCase>& info) { return info.param.name; });

// A stand-in for a record node: column and row from 1, and the previous move of its line.
struct Node {
    std::uint8_t x = 0;
    std::uint8_t y = 0;
    Node* preNode = nullptr;
};

// A line of moves from points given as column and row letters; "WW" is a pass.
struct Line {
    explicit Line(std::initializer_list<const char*> points)
    {
        for (const char* p : points) {
            auto node = std::make_unique<Node>();
            // "WW" leaves x at 0 and sets y far past any board, and such a node gets no number
            // written.
            if (std::string(p) == "WW") {
                node->y = 250;
            } else {
                node->x = static_cast<std::uint8_t>(records::coordinateNumber(p[0]));
                node->y = static_cast<std::uint8_t>(records::coordinateNumber(p[1]));
            }
            // Each node links to the one before it and the first links to none, so writeToCurrent
            // can walk back from any node to the head.
            node->preNode = nodes.empty() ? nullptr : nodes.back().get();
            nodes.push_back(std::move(node));
        }
    }
    // Positions count from 1: at(7) is the seventh node.
    const Node* at(std::size_t position) const { return nodes[position - 1].get(); }
    std::vector<std::unique_ptr<Node>> nodes;
};

TEST(Numbers, WriteToCurrentNumbersByPositionInTheLine)
{
    Line line{"AA", "BB", "CC", "DD", "WW", "EE", "CC"};
    TNewNumericBoard grid(19);
    // Numbers follow position in the line. The pass at position 5 uses up 5, so EE gets 6, and CC,
    // played at 3 and again at 7, shows 7 and is recorded as "7=3;".
    grid.writeToCurrent(line.at(7), 0);
    EXPECT_EQ(grid.Board, gridWith(19, {{"AA", 1}, {"BB", 2}, {"DD", 4}, {"EE", 6}, {"CC", 7}}));
    EXPECT_EQ(grid.EqualString, "7=3;");
    EXPECT_EQ(grid.lastNumber, 7);

    // Up to a pass: the pass uses up its number but the highest written is the one before.
    grid.writeToCurrent(line.at(5), 0);
    // The earlier fill is cleared first, so CC shows 3 again and no repeat is recorded.
    EXPECT_EQ(grid.Board, gridWith(19, {{"AA", 1}, {"BB", 2}, {"CC", 3}, {"DD", 4}}));
    EXPECT_EQ(grid.EqualString, "");
    EXPECT_EQ(grid.lastNumber, 4);

    // The same moves as text number over the whole path, passes taking nothing.
    grid.writeFromString("B[AA];W[BB];B[CC];W[DD];B[WW];W[EE];B[CC];");
    // In text a pass takes no number, so EE is 5, the second CC is 6, and lastNumber is 6, not 7
    // as on the node path.
    EXPECT_EQ(grid.Board[records::coordinateNumber('E') - 1][records::coordinateNumber('E') - 1], 5);
    EXPECT_EQ(grid.lastNumber, 6);
}

TEST(Numbers, WriteToCurrentAtTheHeadOfAVariation)
{
    Line main{"AA", "BB", "CC"};
    Line variation{"QQ"};  // the head of a line that branches off deep in the tree
    // With no preNode the head of the variation is numbered 1, and the main line's numbers are
    // cleared.
    variation.nodes[0]->preNode = nullptr;
    TNewNumericBoard grid(19);
    grid.writeToCurrent(main.at(3), 0);
    grid.writeToCurrent(variation.at(1), 0);
    EXPECT_EQ(grid.Board, gridWith(19, {{"QQ", 1}}));
    EXPECT_EQ(grid.lastNumber, 1);

    // A pass at the head numbers nothing and leaves the last number.
    Line pass{"WW"};
    grid.lastNumber = kEarlier;
    grid.writeToCurrent(pass.at(1), 0);
    EXPECT_EQ(grid.Board, gridWith(19, {}));
    EXPECT_EQ(grid.lastNumber, kEarlier);

    // Without a move nothing happens at all.
    grid.writeToCurrent(main.at(2), 0);
    // A null node changes nothing, so the board from main.at(2) stays.
    grid.writeToCurrent(static_cast<const Node*>(nullptr), 0);
    EXPECT_EQ(grid.Board, gridWith(19, {{"AA", 1}, {"BB", 2}}));
    EXPECT_EQ(grid.lastNumber, 2);
}

TEST(Numbers, WriteToCurrentSkipsPointsOffTheGrid)
{
    Line line{"AA", "BB", "CC"};
    line.nodes[1]->x = 0;  // column 0
    line.nodes[2]->x = 20;  // beyond a 19-line board
    TNewNumericBoard grid(19);
    grid.writeToCurrent(line.at(3), 0);
    // Only AA is written, since BB at column 0 and CC at column 20 are off the grid, yet
    // lastNumber reads 2.
    EXPECT_EQ(grid.Board, gridWith(19, {{"AA", 1}}));
    EXPECT_EQ(grid.lastNumber, 2);
    // A row far off the grid on the only node writes nothing and leaves lastNumber as set.
    line.nodes[0]->y = 201;
    grid.lastNumber = kEarlier;
    grid.writeToCurrent(line.at(1), 0);
    EXPECT_EQ(grid.Board, gridWith(19, {}));
    EXPECT_EQ(grid.lastNumber, kEarlier);
}

TEST(Numbers, ClearKeepsTheLastNumber)
{
    TNewNumericBoard grid(9);
    grid.writeFromString("B[CC];W[CC];");
    ASSERT_EQ(grid.EqualString, "2=1;");
    // Clear empties the board and EqualString but leaves lastNumber at 2.
    grid.Clear();
    EXPECT_EQ(grid.Board, gridWith(9, {}));
    EXPECT_EQ(grid.GetEqualString(), "");
    EXPECT_EQ(grid.GetLastNumber(), 2);
}

TEST(Numbers, ResetTakesTheNewSize)
{
    // Collects the messages shown while it lives; a reset to a legal size shows none.
    testsupport::MessageRecorder shown;
    TNewNumericBoard grid(9);
    grid.writeFromString("B[CC];W[CC];");
    grid.Reset(13);
    EXPECT_EQ(grid.BoardSize, 13);
    EXPECT_EQ(grid.Board, gridWith(13, {}));
    EXPECT_EQ(grid.EqualString, "");
    EXPECT_EQ(grid.lastNumber, 0);
    EXPECT_TRUE(shown.messages().empty());

    grid.writeFromString("B[MM];");
    // Each illegal size leaves size and numbers as they were and shows one message, three in all.
    for (int size : {0, 22, -5}) {
        grid.Reset(size);
        EXPECT_EQ(grid.BoardSize, 13);
        EXPECT_EQ(grid.Board, gridWith(13, {{"MM", 1}}));
    }
    EXPECT_EQ(shown.messages(), std::vector<std::string>(3, "error in TNewNumericboard.Reset ::: 111"));
}

TEST(Numbers, SizeOutsideOneToTwentyOneIsRefused)
{
    // The constructor throws for sizes outside 1 to 21. On one line AB is off the board and takes
    // no number, so the second AA is number 2.
    for (int size : {0, -1, 22, 256})
        EXPECT_THROW(TNewNumericBoard{size}, std::invalid_argument) << size;
    TNewNumericBoard one(1);
    one.writeFromString("B[AA];W[AB];B[AA];");
    EXPECT_EQ(one.Board, gridWith(1, {{"AA", 2}}));
    EXPECT_EQ(one.EqualString, "2=1;");
}

TEST(Numbers, AGridResizedByItsOwnerIsNotOverrun)
{
    // The board view may write the public grid directly (board frames); fills stay inside it.
    TNewNumericBoard grid(19);
    // The grid keeps three rows and row B keeps one cell. BB has no cell and takes no number, so
    // AB at [1][0] gets 2, CC gets 3, and SS, off the grid, gets nothing.
    grid.Board.resize(3);
    grid.Board[1].resize(1);
    grid.writeFromString("B[AA];W[BB];B[AB];B[CC];B[SS];");
    EXPECT_EQ(grid.Board[0][0], 1);
    EXPECT_EQ(grid.Board[1][0], 2);
    EXPECT_EQ(grid.Board[2][2], 3);
    EXPECT_EQ(grid.lastNumber, 3);
}

}  // namespace

// Uses a real record: ParseContent returns the last node of the parsed line, which writeToCurrent
// walks back from.
TEST(Numbers, WriteToCurrentTakesRecordMoves)
{
    records::forplay::TAliasQipu record;
    auto* last = record.ParseContent("B[AA];W[BB];B[CC];");
    ASSERT_NE(last, nullptr);
    TNewNumericBoard grid(19);
    grid.writeToCurrent(last, 0);
    EXPECT_EQ(grid.Board, gridWith(19, {{"AA", 1}, {"BB", 2}, {"CC", 3}}));
    EXPECT_EQ(grid.lastNumber, 3);
}
