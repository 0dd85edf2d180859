#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "records/TaliasRealBoard.h"
#include "tests/records/BoardDiagram.h"

namespace {

using records::TaliasRealBoard;
using records::TSqureBoard;
using testsupport::Diagram;
using testsupport::diagramFromGrid;
using testsupport::gridFromDiagram;
using testsupport::pointFromName;

// A rules model on a diagram's position whose handler records every message and answers "6" with a
// fixed reply.
struct Fixture {
    // Board size is the diagram's row count, so every diagram here must be square.
    explicit Fixture(const Diagram& position, std::string reply = "")
        : board(static_cast<int>(position.size())), answer(std::move(reply))
    {
        // The grid is loaded before the handler is installed, so only messages from later calls
        // reach messages.
        board.CopyBoardIn(gridFromDiagram(position));
        // The lambda captures this, so it fills in the messages and reads the answer of this very
        // Fixture object.
        board.OnMessage = [this](std::string& msg) {
            messages.push_back(msg);
            // Only the question is answered, and other messages pass through unchanged; the cases
            // show that an empty reply lets the move stand (QuietMoveStands) while "OK 7" refuses
            // it (QuietMoveRefused).
            if (msg == "6")
                msg = answer;
        };
    }
    Diagram position() const
    {
        TSqureBoard grid;
        board.CopyBoardOut(grid);
        return diagramFromGrid(grid);
    }
    TaliasRealBoard board;
    std::string answer;
    std::vector<std::string> messages;
};

struct MoveCase {
    const char* name;
    Diagram before;
    const char* point;
    int color;
    // With 1, captures and quiet moves stand without asking; with 0 or 2 the question is asked.
    int theWay;
    // Rule 0 refuses a suicide of several stones with "1"; rule 1 lets it stand, sending "4" and
    // "5" and removing the group. A single-stone suicide is refused with "3" under both rules.
    int ruleType;
    const char* reply;  // answer to the question "6"
    bool stands;
    // Expected in order from inStep; inStepCheck is expected to send only the "6" from this list,
    // if it contains one.
    std::vector<std::string> messages;
    Diagram after;  // empty: unchanged
    // A standing move leaves the captured point's name when exactly one stone was taken, and
    // otherwise leaves it empty. Refusals by the answer and off-board points keep kEarlierCapture,
    // while refusals with "1" or "3" leave it empty.
    const char* recordString;
    // Stays true for refusals and for replayed captures; becomes false when a move stands after
    // the question or when a quiet move or suicide is replayed under rule 1.
    bool isCleared;
};

// The record string before each move, so that keeping and restoring it shows.
constexpr const char* kEarlierCapture = "A5;";

// A "22" message names the colour of the removed stones and their count. For example, in
// CaptureOneStoneNamesIt black plays E4 (x 4, y 3), takes the lone white stone on D4, sends "22 W
// 1" and records "D4;". In GroupSuicideStandsUnderRuleOne, "22 B 2" reports black's own two
// stones.
const MoveCase kMoves[] = {
    {"CaptureThreeSendsCount",
     {"XOOOX", ".XX.X", ".....", ".....", "....."}, "D2", 1, 1, 0, "", true, {"22 W 3"},
     {"X...X", ".XXXX", ".....", ".....", "....."}, "", true},
    {"CaptureOneStoneNamesIt",
     {".....", ".....", "...X.", "..XO.", "...X."}, "E4", 1, 1, 0, "", true, {"22 W 1"},
     {".....", ".....", "...X.", "..X.X", "...X."}, "D4;", true},
    {"TwoSingleStonesAtOnceNameNone",
     {".XO..", "XO.O.", ".XOX.", "..X..", "....."}, "C2", 1, 1, 0, "", true, {"22 W 2"},
     {".XO..", "X.XO.", ".X.X.", "..X..", "....."}, "", true},
    {"CornerCapture",
     {"O....", "X....", ".....", ".....", "....."}, "B1", 1, 1, 0, "", true, {"22 W 1"},
     {".X...", "X....", ".....", ".....", "....."}, "A1;", true},
    {"WhiteCapturesTheThrowIn",
     {"..XO.", "..XOX", "..XOO", "..XXX", "....."}, "E1", 2, 1, 0, "", true, {"22 B 1"},
     {"..XOO", "..XO.", "..XOO", "..XXX", "....."}, "E2;", true},
    {"BlackSnapsBack",
     {"..XOO", "..XO.", "..XOO", "..XXX", "....."}, "E2", 1, 1, 0, "", true, {"22 W 5"},
     {"..X..", "..X.X", "..X..", "..XXX", "....."}, "", true},
    {"SnapBackTestedAsksFirst",
     {"..XOO", "..XO.", "..XOO", "..XXX", "....."}, "E2", 1, 0, 0, "", true, {"6", "22 W 5"},
     {"..X..", "..X.X", "..X..", "..XXX", "....."}, "", false},
    {"ReplaySuicideStays",
     {".O...", "O....", ".....", ".....", "....."}, "A1", 1, 1, 0, "", true, {},
     {"XO...", "O....", ".....", ".....", "....."}, "", true},
    {"SingleSuicideRefused",
     {".O...", "O....", ".....", ".....", "....."}, "A1", 1, 0, 0, "", false, {"3"}, {}, "", true},
    {"SingleSuicideRefusedUnderEitherRule",
     {".O...", "O....", ".....", ".....", "....."}, "A1", 1, 0, 1, "", false, {"3"}, {}, "", true},
    {"ReplaySingleSuicideRefusedWhenSuicideIsAllowed",
     {".O...", "O....", ".....", ".....", "....."}, "A1", 1, 1, 1, "", false, {"3"}, {}, "", true},
    {"GroupSuicideRefusedUnderRuleZero",
     {"X.O..", "OO...", ".....", ".....", "....."}, "B1", 1, 0, 0, "", false, {"1"}, {}, "", true},
    {"GroupSuicideStandsUnderRuleOne",
     {"X.O..", "OO...", ".....", ".....", "....."}, "B1", 1, 0, 1, "", true, {"4", "5", "6", "22 B 2"},
     {"..O..", "OO...", ".....", ".....", "....."}, "", false},
    {"GroupSuicideRefusedByAnswer",
     {"X.O..", "OO...", ".....", ".....", "....."}, "B1", 1, 0, 1, "OK 12", false, {"4", "5", "6", "5"},
     {}, kEarlierCapture, true},
    {"ReplayGroupSuicideUnderRuleOneAsksNothing",
     {"X.O..", "OO...", ".....", ".....", "....."}, "B1", 1, 1, 1, "", true, {"4", "5", "22 B 2"},
     {"..O..", "OO...", ".....", ".....", "....."}, "", false},
    {"OccupiedPoint",
     {".....", ".X...", ".....", ".....", "....."}, "B2", 2, 0, 0, "", false, {"1"}, {}, "", true},
    {"KoCaptureStands",
     {".XO..", "XO.O.", ".XO..", ".....", "....."}, "C2", 1, 0, 0, "", true, {"6", "22 W 1"},
     {".XO..", "X.XO.", ".XO..", ".....", "....."}, "B2;", false},
    {"KoCaptureRefusedPutsStonesBack",
     {".XO..", "XO.O.", ".XO..", ".....", "....."}, "C2", 1, 0, 0, "OK 7", false, {"6", "8 7"}, {},
     kEarlierCapture, true},
    {"QuietMoveStands",
     {".....", ".....", ".....", ".....", "....."}, "C3", 2, 0, 0, "", true, {"6"},
     {".....", ".....", "..O..", ".....", "....."}, "", false},
    {"QuietMoveRefused",
     {".....", ".....", ".....", ".....", "....."}, "C3", 2, 0, 0, "OK 7", false, {"6", "7 7"}, {},
     kEarlierCapture, true},
    {"AnswerWithoutBlankHasEmptyRest",
     {".....", ".....", ".....", ".....", "....."}, "C3", 2, 2, 0, "NO", false, {"6", "7 "}, {},
     kEarlierCapture, true},
    {"ReplayQuietMoveUnderRuleOneClearsTheFlag",
     {".....", ".....", ".....", ".....", "....."}, "C3", 1, 1, 1, "", true, {},
     {".....", ".....", "..X..", ".....", "....."}, "", false},
    {"ColumnOffTheBoard",
     {".....", ".....", ".....", ".....", "....."}, "F1", 1, 1, 0, "", false, {}, {}, kEarlierCapture, true},
    {"RowOffTheBoard",
     {".....", ".....", ".....", ".....", "....."}, "A6", 1, 0, 0, "", false, {}, {}, kEarlierCapture, true},
    {"NoColour",
     {".....", ".....", ".....", ".....", "....."}, "A1", 0, 1, 0, "", false, {}, {}, kEarlierCapture, true},
};

// The parameter fixture shared by both move tests.
class Moves : public testing::TestWithParam<MoveCase> {};
// Lets gtest print a case by its name rather than as raw bytes.
void PrintTo(const MoveCase& c, std::ostream* out)
{
    *out << c.name;
}

// recordString is preset to kEarlierCapture so that the expected value shows whether the move
// kept, replaced or emptied it.
TEST_P(Moves, InStep)
{
    const MoveCase& c = GetParam();
    Fixture f(c.before, c.reply);
    f.board.RuleType = static_cast<std::uint8_t>(c.ruleType);
    f.board.recordString = kEarlierCapture;
    // Names map to zero-based coordinates, for example "C2" to x 2, y 1, the same point that
    // TheQuestionSeesThePositionAfterTheMove passes as (2, 1).
    const auto p = pointFromName(c.point);
    EXPECT_EQ(f.board.inStep(p.x, p.y, c.color, c.theWay), c.stands);
    EXPECT_EQ(f.messages, c.messages);
    // An empty after in the table stands for an unchanged position.
    EXPECT_EQ(f.position(), c.after.empty() ? c.before : c.after);
    EXPECT_EQ(f.board.recordString, c.recordString);
    EXPECT_EQ(f.board.isCleared, c.isCleared);
    EXPECT_TRUE(f.board.isConsistent());
}

// The check must return inStep's verdict and leave the grid, the record and isCleared exactly as
// they were.
TEST_P(Moves, InStepCheckAgreesAndChangesNothing)
{
    const MoveCase& c = GetParam();
    Fixture f(c.before, c.reply);
    f.board.RuleType = static_cast<std::uint8_t>(c.ruleType);
    f.board.recordString = kEarlierCapture;
    const auto p = pointFromName(c.point);
    EXPECT_EQ(f.board.inStepCheck(p.x, p.y, c.color, c.theWay), c.stands);
    // The check should ask exactly once when the expected inStep messages hold one "6", and
    // otherwise stay silent.
    const bool asked = std::count(c.messages.begin(), c.messages.end(), "6") == 1;
    EXPECT_EQ(f.messages, asked ? std::vector<std::string>{"6"} : std::vector<std::string>{});
    EXPECT_EQ(f.position(), c.before);
    EXPECT_EQ(f.board.recordString, kEarlierCapture);
    EXPECT_TRUE(f.board.isCleared);
    EXPECT_TRUE(f.board.isConsistent());
}

INSTANTIATE_TEST_SUITE_P(Rules, Moves, testing::ValuesIn(kMoves),
                         [](const testing::TestParamInfo<MoveCase>& info) { return info.param.name; });

// The handler snapshots the board at the moment of the question.
TEST(Rules, TheQuestionSeesThePositionAfterTheMove)
{
    Fixture f({".XO..", "XO.O.", ".XO..", ".....", "....."});
    Diagram seen;
    f.board.OnMessage = [&](std::string& msg) {
        if (msg == "6")
            seen = f.position();
        msg.clear();
    };
    ASSERT_TRUE(f.board.inStepCheck(2, 1, 1, 0));
    // The snapshot already holds black C2 with white B2 lifted, so the question is asked about the
    // position after the move and its captures.
    EXPECT_EQ(seen, (Diagram{".XO..", "X.XO.", ".XO..", ".....", "....."}));

    // A suicide that the rules allow is judged on the board it leaves behind, by both operations.
    Fixture g({"X.O..", "OO...", ".....", ".....", "....."});
    g.board.RuleType = 1;
    g.board.OnMessage = [&](std::string& msg) {
        if (msg == "6")
            seen = g.position();
        msg.clear();
    };
    // The snapshot shows the suicided pair already removed, yet the check restores the original
    // position afterwards.
    ASSERT_TRUE(g.board.inStepCheck(1, 0, 1, 0));
    EXPECT_EQ(seen, (Diagram{"..O..", "OO...", ".....", ".....", "....."}));
    EXPECT_EQ(g.position(), (Diagram{"X.O..", "OO...", ".....", ".....", "....."}));
}

// With no handler the question gets no refusal, so tested moves stand; only inStep puts the stone
// down.
TEST(Rules, WithoutHandlerTestedMovesStand)
{
    TaliasRealBoard board(9);
    EXPECT_TRUE(board.inStep(4, 4, 1, 0));
    EXPECT_TRUE(board.inStepCheck(3, 3, 2, 0));
    EXPECT_EQ(board.stoneAt(4, 4), 1);
    EXPECT_EQ(board.stoneAt(3, 3), 0);
}

// An exception from the handler passes out of both calls, and the position and record stay as they
// were before the call.
TEST(Rules, AThrowingHandlerLeavesThePositionAsItWas)
{
    Fixture f({".XO..", "XO.O.", ".XO..", ".....", "....."});
    f.board.recordString = kEarlierCapture;
    f.board.OnMessage = [](std::string&) { throw std::runtime_error("owner failed"); };
    EXPECT_THROW(f.board.inStep(2, 1, 1, 0), std::runtime_error);
    EXPECT_THROW(f.board.inStepCheck(2, 1, 1, 0), std::runtime_error);
    EXPECT_EQ(f.position(), (Diagram{".XO..", "XO.O.", ".XO..", ".....", "....."}));
    EXPECT_EQ(f.board.recordString, kEarlierCapture);
    EXPECT_TRUE(f.board.isConsistent());
}

// For these three rows the pair of calls returns true, places nothing, sends nothing and empties
// recordString.
TEST(Rules, SpecialRowsPlayNothing)
{
    Fixture f({"X....", ".....", ".....", ".....", "....."});
    for (int row : {250, 252, 253}) {
        f.board.recordString = kEarlierCapture;
        EXPECT_TRUE(f.board.inStep(0, row, 1, 0));
        EXPECT_TRUE(f.board.inStepCheck(0, row, 1, 0));
        EXPECT_EQ(f.board.recordString, "");
    }
    // Rows between the board and the special rows are no points either.
    for (int row : {5, 200, 249, 254, 255, -1}) {
        EXPECT_FALSE(f.board.inStep(0, row, 1, 1));
        EXPECT_FALSE(f.board.inStepCheck(0, row, 1, 0));
    }
    EXPECT_TRUE(f.messages.empty());
    EXPECT_EQ(f.position(), (Diagram{"X....", ".....", ".....", ".....", "....."}));
    EXPECT_TRUE(f.board.isCleared);
}

// Sizes outside 1..21 make the constructor throw std::invalid_argument.
TEST(Rules, BoardSizeOutsideOneToTwentyOneIsRefused)
{
    for (int size : {0, -1, 22, 256})
        EXPECT_THROW(TaliasRealBoard{size}, std::invalid_argument) << size;
    TaliasRealBoard one(1);
    // On one line a tested move is refused, but the replay path (theWay 1) puts the stone down.
    EXPECT_FALSE(one.inStep(0, 0, 1, 0));  // a single point is always suicide
    EXPECT_TRUE(one.inStep(0, 0, 1, 1));
    EXPECT_EQ(one.stoneAt(0, 0), 1);
    TaliasRealBoard big(21);
    EXPECT_TRUE(big.inStep(20, 20, 2, 1));
    EXPECT_EQ(big.stoneAt(20, 20), 2);
}

// After capturing A1 and marking the black stone on B1 dead, clear empties the grid, resets
// CurrentColor to 1 and sets isCleared. It keeps both recordString and RemovedString.
TEST(Rules, ClearKeepsTheTexts)
{
    Fixture f({"O....", "X....", ".....", ".....", "....."});
    ASSERT_TRUE(f.board.inStep(1, 0, 1, 0));
    ASSERT_EQ(f.board.recordString, "A1;");
    ASSERT_GT(f.board.StartRemove(1, 0), 0);
    f.board.CurrentColor = 2;
    f.board.clear();
    EXPECT_EQ(f.position(), (Diagram{".....", ".....", ".....", ".....", "....."}));
    EXPECT_EQ(f.board.CurrentColor, 1);
    EXPECT_TRUE(f.board.isCleared);
    EXPECT_EQ(f.board.recordString, "A1;");
    // A dead-group entry lists its point names, then the colour letter, then "|".
    EXPECT_EQ(f.board.RemovedString, "B1;B|");
}

// Only values 1 and 2 are taken as stones, so the 3 is dropped. Cutting row 2 to two cells drops
// the white stone on C3.
TEST(Rules, CopyBoardInTakesStonesOnlyAndKeepsPlaying)
{
    TaliasRealBoard board(5);
    TSqureBoard frame = gridFromDiagram({".XO..", "XO.O.", ".XO..", ".....", "....."});
    frame[4][4] = 3;   // not a stone
    frame[2].resize(2);  // a short row reads as empty beyond its end
    board.CopyBoardIn(frame);
    TSqureBoard out;
    board.CopyBoardOut(out);
    EXPECT_EQ(diagramFromGrid(out), (Diagram{".XO..", "XO.O.", ".X...", ".....", "....."}));
    EXPECT_TRUE(board.isConsistent());
    // The loaded board plays normally: black C2 captures the lone white stone on B2.
    EXPECT_TRUE(board.inStep(2, 1, 1, 1));
    EXPECT_EQ(board.recordString, "B2;");
}

// Handicap stones: [row][column] points for each count, on a board of N lines (a = 3, b = N - 4,
// m = N div 2).
struct HandicapCase {
    int size;
    int stones;
    // False means the placement is refused with "1" and nothing is placed.
    bool stands;
    std::vector<std::string> messages;
    // For example, 19 lines give a 3, b 15 and m 9, and 13 lines give b 9 and m 6.
    std::vector<std::pair<int, int>> points;
};

// The first four points are (b,b), (a,a), (b,a) and (a,b). Five adds the centre; six adds (m,a)
// and (m,b) instead; eight adds (a,m) and (b,m); odd counts from five upward add (m,m). Even sizes
// refuse more than four stones, 9 lines refuse every count, and 0 or 10 stones on 18 or 19 lines
// stand but place nothing.
const HandicapCase kHandicaps[] = {
    {19, 1, true, {}, {{15, 15}}},
    {19, 2, true, {}, {{15, 15}, {3, 3}}},
    {19, 3, true, {}, {{15, 15}, {3, 3}, {3, 15}}},
    {19, 4, true, {}, {{15, 15}, {3, 3}, {15, 3}, {3, 15}}},
    {19, 5, true, {}, {{15, 15}, {3, 3}, {15, 3}, {3, 15}, {9, 9}}},
    {19, 6, true, {}, {{15, 15}, {3, 3}, {15, 3}, {3, 15}, {9, 3}, {9, 15}}},
    {19, 7, true, {}, {{15, 15}, {3, 3}, {15, 3}, {3, 15}, {9, 3}, {9, 15}, {9, 9}}},
    {19, 8, true, {}, {{15, 15}, {3, 3}, {15, 3}, {3, 15}, {9, 3}, {9, 15}, {3, 9}, {15, 9}}},
    {19, 9, true, {}, {{15, 15}, {3, 3}, {15, 3}, {3, 15}, {9, 3}, {9, 15}, {3, 9}, {15, 9}, {9, 9}}},
    {13, 9, true, {}, {{9, 9}, {3, 3}, {9, 3}, {3, 9}, {6, 3}, {6, 9}, {3, 6}, {9, 6}, {6, 6}}},
    {21, 7, true, {}, {{17, 17}, {3, 3}, {17, 3}, {3, 17}, {10, 3}, {10, 17}, {10, 10}}},
    {10, 4, true, {}, {{6, 6}, {3, 3}, {6, 3}, {3, 6}}},
    {11, 5, true, {}, {{7, 7}, {3, 3}, {7, 3}, {3, 7}, {5, 5}}},
    {18, 4, true, {}, {{14, 14}, {3, 3}, {14, 3}, {3, 14}}},
    {18, 5, false, {"1"}, {}},
    {10, 9, false, {"1"}, {}},
    {9, 4, false, {"1"}, {}},
    {9, 0, false, {"1"}, {}},
    {5, 2, false, {"1"}, {}},
    {19, 0, true, {}, {}},
    {19, 10, true, {}, {}},
    {18, 10, true, {}, {}},
};

class Handicap : public testing::TestWithParam<HandicapCase> {};
void PrintTo(const HandicapCase& c, std::ostream* out)
{
    *out << c.stones << " stones on " << c.size << " lines";
}

// The check with colour 2 returns true for every count here and places nothing. The colour 1
// replay either sets the table or refuses it.
TEST_P(Handicap, PlacesTheTableOrRefuses)
{
    const HandicapCase& c = GetParam();
    TaliasRealBoard board(c.size);
    std::vector<std::string> messages;
    board.OnMessage = [&](std::string& msg) { messages.push_back(msg); };
    board.recordString = kEarlierCapture;
    EXPECT_TRUE(board.inStepCheck(c.stones, TaliasRealBoard::kHandicapRow, 2, 0));
    EXPECT_EQ(board.inStep(c.stones, TaliasRealBoard::kHandicapRow, 1, 1), c.stands);
    EXPECT_EQ(messages, c.messages);
    EXPECT_EQ(board.recordString, "");
    // Every placement that stands clears isCleared, even one that puts down no stones.
    EXPECT_EQ(board.isCleared, !c.stands);
    TSqureBoard expected(c.size, records::TSingleLine(c.size, 0));
    for (const auto& [row, column] : c.points)
        expected[row][column] = 1;
    TSqureBoard grid;
    board.CopyBoardOut(grid);
    EXPECT_EQ(grid, expected);
    EXPECT_TRUE(board.isConsistent());
}

INSTANTIATE_TEST_SUITE_P(Rules, Handicap, testing::ValuesIn(kHandicaps),
                         [](const testing::TestParamInfo<HandicapCase>& info) {
                             return "Size" + std::to_string(info.param.size) + "Stones" +
                                    std::to_string(info.param.stones);
                         });

// From 10 to 21 lines, a placement is allowed when it has at most four stones or the size is odd.
TEST(Rules, HandicapOnEveryAllowedSize)
{
    for (int size = 10; size <= 21; ++size) {
        for (int stones = 1; stones <= 9; ++stones) {
            TaliasRealBoard board(size);
            const bool allowed = stones <= 4 || size % 2 == 1;
            ASSERT_EQ(board.inStep(stones, TaliasRealBoard::kHandicapRow, 1, 1), allowed) << size << "/" << stones;
            TSqureBoard grid;
            board.CopyBoardOut(grid);
            int placed = 0;
            // Every stone has value 1, so the sum of the cells equals the number of stones placed.
            for (const auto& row : grid)
                for (auto v : row)
                    placed += v;
            EXPECT_EQ(placed, allowed ? stones : 0) << size << "/" << stones;
        }
    }
}

TEST(DeadGroups, MarkingListsTheGroupDepthFirst)
{
    Fixture f({".....", ".X...", ".XXX.", "....O", "....."});
    // The return value is the group's stone count, plus 1000 when the stones are black: 1004 for
    // four black stones and 1 for one white stone.
    EXPECT_EQ(f.board.StartRemove(2, 2), 1004);
    EXPECT_EQ(f.board.RemovedString, "C3;B3;B2;D3;B|");
    EXPECT_EQ(f.board.StartRemove(4, 3), 1);
    EXPECT_EQ(f.board.RemovedString, "C3;B3;B2;D3;B|E4;W|");
    EXPECT_EQ(f.position(), (Diagram{".....", ".....", ".....", ".....", "....."}));
    // An empty point or an off-board point marks nothing and returns 0.
    EXPECT_EQ(f.board.StartRemove(2, 2), 0);
    EXPECT_EQ(f.board.StartRemove(5, 0), 0);
    EXPECT_EQ(f.board.StartRemove(-1, 0), 0);
    EXPECT_TRUE(f.messages.empty());

    // UndoRemove without a point restores the last entry and returns that entry's code.
    EXPECT_EQ(f.board.UndoRemove(), 1);
    EXPECT_EQ(f.board.RemovedString, "C3;B3;B2;D3;B|");
    EXPECT_EQ(f.position(), (Diagram{".....", ".....", ".....", "....O", "....."}));
    // The text is the number of black stones, then "$", then the number of white stones restored;
    // with nothing left to restore it is empty.
    EXPECT_EQ(f.board.UndoRemoveAll(), "4$0");
    EXPECT_EQ(f.board.RemovedString, "");
    EXPECT_EQ(f.position(), (Diagram{".....", ".X...", ".XXX.", "....O", "....."}));
    EXPECT_EQ(f.board.UndoRemoveAll(), "");
    EXPECT_EQ(f.board.UndoRemove(), 0);
    EXPECT_TRUE(f.board.isConsistent());
}

TEST(DeadGroups, RestoringByPointMatchesWholeEntries)
{
    TaliasRealBoard board(11);
    ASSERT_TRUE(board.inStep(3, 9, 2, 1));  // D10
    ASSERT_TRUE(board.inStep(4, 9, 2, 1));  // E10
    ASSERT_TRUE(board.inStep(3, 0, 1, 1));  // D1
    ASSERT_TRUE(board.inStep(6, 6, 1, 1));  // G7
    EXPECT_EQ(board.StartRemove(3, 9), 2);
    EXPECT_EQ(board.StartRemove(6, 6), 1001);
    EXPECT_EQ(board.StartRemove(3, 0), 1001);
    ASSERT_EQ(board.RemovedString, "D10;E10;W|G7;B|D1;B|");

    // CheckUndoRemove reports the code of the entry that holds the named point, without changing
    // anything.
    EXPECT_EQ(board.CheckUndoRemove("D1"), 1001);
    EXPECT_EQ(board.CheckUndoRemove("E10"), 2);
    // A bare column letter matches neither D1 nor D10, so only whole point names match.
    EXPECT_EQ(board.CheckUndoRemove("D"), 0);
    EXPECT_EQ(board.CheckUndoRemove(""), 0);
    EXPECT_EQ(board.RemovedString, "D10;E10;W|G7;B|D1;B|");
    EXPECT_EQ(board.stoneAt(3, 0), 0);

    // Only the entry that holds D1 is restored, and restoring it again finds nothing and returns
    // 0.
    EXPECT_EQ(board.UndoRemove("D1"), 1001);
    EXPECT_EQ(board.stoneAt(3, 0), 1);
    EXPECT_EQ(board.stoneAt(3, 9), 0);
    EXPECT_EQ(board.RemovedString, "D10;E10;W|G7;B|");
    EXPECT_EQ(board.UndoRemove("D1"), 0);
    EXPECT_EQ(board.UndoRemove("E10"), 2);
    EXPECT_EQ(board.RemovedString, "G7;B|");
    EXPECT_EQ(board.UndoRemoveAll(), "1$0");
    EXPECT_TRUE(board.isConsistent());
}

TEST(DeadGroups, UndoRemoveAllSumsBothColours)
{
    Fixture f({"XX...", "XX...", ".....", "...OO", "....."});
    EXPECT_EQ(f.board.StartRemove(3, 3), 2);
    // Sums for the example: 2 white and 4 black stones give "4$2".
    EXPECT_EQ(f.board.StartRemove(1, 1), 1004);
    EXPECT_EQ(f.board.RemovedString, "D4;E4;W|B2;A2;A1;B1;B|");
    EXPECT_EQ(f.board.UndoRemoveAll(), "4$2");
    EXPECT_EQ(f.position(), (Diagram{"XX...", "XX...", ".....", "...OO", "....."}));
}

TEST(DeadGroups, DamagedTextIsReadSafely)
{
    TaliasRealBoard board(5);
    board.RemovedString = "Z9;A99;A;;B1;c2;A1x;B";  // no "|": read as one group with two good points
    // 1002 shows the group read as two black stones; the restored stones on B1 and C2 show that
    // "c2" is read as C2.
    EXPECT_EQ(board.CheckUndoRemove("B1"), 1002);
    int black = 0;
    int white = 0;
    TSqureBoard area;
    board.OutAreaBoard(area, black, white);
    EXPECT_EQ(area[0][1], 90);
    EXPECT_EQ(board.UndoRemoveAll(), "2$0");
    EXPECT_EQ(board.stoneAt(1, 0), 1);
    EXPECT_EQ(board.stoneAt(2, 1), 1);
    EXPECT_EQ(board.RemovedString, "");
    // An entry with no points restores nothing, yet the text is still emptied.
    board.RemovedString = "||";
    EXPECT_EQ(board.UndoRemove(), 0);
    EXPECT_EQ(board.RemovedString, "");
    EXPECT_TRUE(board.isConsistent());
}

// Area grids: 'b' 10, 'w' 20, '-' 30, 'X' 1, 'O' 2, 'o' 130 (dead white in black area), 'x' 80 (dead
// black in white area).
Diagram areaDiagram(const TSqureBoard& grid)
{
    Diagram rows;
    for (const auto& line : grid) {
        std::string row;
        for (std::uint8_t v : line) {
            switch (v) {
            case 1: row += 'X'; break;
            case 2: row += 'O'; break;
            case 10: row += 'b'; break;
            case 20: row += 'w'; break;
            case 30: row += '-'; break;
            case 130: row += 'o'; break;
            case 80: row += 'x'; break;
            // Any other value shows as '?', so an unexpected code fails the comparison visibly.
            default: row += '?';
            }
        }
        rows.push_back(row);
    }
    return rows;
}

struct AreaCase {
    const char* name;
    Diagram position;
    std::vector<const char*> dead;  // points whose groups are marked dead first
    Diagram area;
    int black;
    int white;
};

// In DeadStonesCountForTheSurroundingArea black counts 3 empty points plus the dead white stone on
// B2, making 4, and white likewise counts 3 plus the dead black stone on F2. In the seki the
// shared points stay '-': black gets 1, and white gets 1 + 1 + 10 = 12.
const AreaCase kAreas[] = {
    {"EmptyBoardIsNeutral", {".....", ".....", ".....", ".....", "....."}, {},
     {"-----", "-----", "-----", "-----", "-----"}, 0, 0},
    {"DeadStonesCountForTheSurroundingArea",
     {"..X.O..", ".OX.OX.", "XXX.OOO", ".......", ".......", ".......", "......."}, {"B2", "F2"},
     {"bbX-Oww", "boX-Oxw", "XXX-OOO", "-------", "-------", "-------", "-------"}, 4, 4},
    {"SharedLibertiesOfASekiAreNeutral",
     {".X.O.", "XX.OO", "OOOO.", ".....", "....."}, {},
     {"bX-Ow", "XX-OO", "OOOOw", "wwwww", "wwwww"}, 1, 12},
};

class Areas : public testing::TestWithParam<AreaCase> {};
void PrintTo(const AreaCase& c, std::ostream* out)
{
    *out << c.name;
}

TEST_P(Areas, OutAreaBoard)
{
    const AreaCase& c = GetParam();
    Fixture f(c.position);
    for (const char* name : c.dead) {
        const auto p = pointFromName(name);
        ASSERT_GT(f.board.StartRemove(p.x, p.y), 0) << name;
    }
    // A copy is taken after the marking, to show that counting the area moves no stones.
    TaliasRealBoard before = f.board;
    // The 2×1 grid of 7s and the -1 counts show that OutAreaBoard reshapes the grid and overwrites
    // both totals.
    TSqureBoard area(2, records::TSingleLine(1, 7));  // any shape: the count sizes it
    int black = -1;
    int white = -1;
    f.board.OutAreaBoard(area, black, white);
    EXPECT_EQ(areaDiagram(area), c.area);
    EXPECT_EQ(black, c.black);
    EXPECT_EQ(white, c.white);
    TSqureBoard a;
    TSqureBoard b;
    f.board.CopyBoardOut(a);
    before.CopyBoardOut(b);
    EXPECT_EQ(a, b);
}

INSTANTIATE_TEST_SUITE_P(Rules, Areas, testing::ValuesIn(kAreas),
                         [](const testing::TestParamInfo<AreaCase>& info) { return info.param.name; });

}  // namespace
