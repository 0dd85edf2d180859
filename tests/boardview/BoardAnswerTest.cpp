// Answers on the problem board judged against the record's tree, with the reply timed by a fake clock,
// and the play board's clicks on recorded and new moves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/boardview/BoardHarness.h"

namespace boardtest {
namespace {

using platform::gui::MouseButton;
using records::TAliasBoardType;
using records::TNodeEndType;

// The answer tree: after the setup move W[AA] the student answers DD (right line: reply QQ, then RR
// solves), EE (reply FF ends the line without an end type) or GG (ends its line at once).
constexpr const char* kTree = "W[AA]<V B[EE];W[FF];/V><V B[GG];/V>;B[DD];W[QQ];B[RR]<E 1/E>;";

// A 400 by 400 board of 19 lines (cell 20, the point of column k at k * 20) shown to a practice host,
// which notes every message with the end type it reads on each "1" and plays each requested move in
// the colour to move.
template <Variant V>
class Clicks : public ::testing::Test {
public:
    void load(const char* moves, int code = -4)
    {
        auto& b = *h.board;
        b.SetIndicator(&cursor, 10, 10);
        b.pu = &record;
        b.Clear();
        record.CurrentStep = record.ParseContent(moves);
        record.isOnInit = false;
        b.OnSendOut = [this](std::string& msg) {
            sent.push_back(msg);
            if (msg == "1")
                endTypes.push_back(record.GetCurrentEndType());
            if (playsRequests && msg.starts_with("STEP "))
                h.board->ReceiveStep((h.board->GetCurrentColor() == 1 ? "B[" : "W[") + msg.substr(5) + "]");
        };
        b.GotoStep(code);
        sent.clear();
        endTypes.clear();
    }
    // A click as the mouse makes it: the pointer comes over the point and the button is released.
    void click(int column, int row)
    {
        const auto x = static_cast<float>(column * 20);
        const auto y = static_cast<float>(row * 20);
        h.board->MouseMove(0, x, y);
        h.board->MouseUp(MouseButton::Left, 0, x, y);
    }
    // The cursor's own click at a point, whatever the pointer showed.
    void cursorClick(int column, int row)
    {
        h.board->CurX = column;
        h.board->CurY = row;
        if constexpr (V == Variant::Problem)
            h.board->IndicatorClick();
        else
            h.board->ClickAtCursor();
    }
    void wait(int milliseconds) { h.controls.clock.advance(milliseconds); }
    std::string current() const
    {
        const auto* node = record.GetCurrentStep();
        return node ? records::CorNumToStr(node->x) + records::CorNumToStr(node->y) : std::string();
    }
    int stone(const char* point) { return stoneAt(*h.board, point); }

    FakeControl cursor;
    Harness<V> h;
    Record<V> record;
    std::vector<std::string> sent;
    std::vector<TNodeEndType> endTypes;
    bool playsRequests = true;
};

using Answering = Clicks<Variant::Problem>;
using PlayClicks = Clicks<Variant::Play>;

TEST_F(Answering, TheTreeRepliesHalfASecondLaterAndClicksWaitForIt)
{
    load(kTree);
    auto& b = *h.board;
    click(4, 4);
    EXPECT_EQ(sent, (std::vector<std::string>{"1", "FSTEP B[DD];"}));
    EXPECT_EQ(current(), "DD");
    EXPECT_EQ(stone("DD"), 1);
    EXPECT_FALSE(cursor.isVisible());
    EXPECT_TRUE(b.FNextStepTimer->enabled());

    // Until the reply comes no click counts, on the tree or off it.
    wait(499);
    click(16, 16);
    click(10, 10);
    EXPECT_EQ(sent.size(), 2u);
    EXPECT_EQ(current(), "DD");

    wait(1);
    EXPECT_EQ(sent, (std::vector<std::string>{"1", "FSTEP B[DD];", "1", "FSTEP W[QQ];"}));
    EXPECT_FALSE(b.FNextStepTimer->enabled());
    EXPECT_EQ(current(), "QQ");
    EXPECT_EQ(stone("QQ"), 2);
    // The timer runs once per move.
    wait(2000);
    EXPECT_EQ(sent.size(), 4u);

    // The solving move ends the line: its end type stands and is what the host reads on "1".
    click(17, 17);
    EXPECT_EQ(sent, (std::vector<std::string>{"1", "FSTEP B[DD];", "1", "FSTEP W[QQ];", "1", "FSTEP B[RR];"}));
    EXPECT_EQ(endTypes, (std::vector<TNodeEndType>{TNodeEndType::tneNone, TNodeEndType::tneNone, TNodeEndType::tneSolve}));
    EXPECT_FALSE(b.FNextStepTimer->enabled());
}

TEST_F(Answering, LineEndsWithoutAnEndTypeAreWrong)
{
    // The reply ends the line: it is marked wrong and the host told once more.
    load(kTree);
    click(5, 5);
    EXPECT_EQ(sent, (std::vector<std::string>{"1", "FSTEP B[EE];"}));
    wait(500);
    EXPECT_EQ(sent, (std::vector<std::string>{"1", "FSTEP B[EE];", "1", "99", "FSTEP W[FF];", "1"}));
    EXPECT_EQ(endTypes, (std::vector<TNodeEndType>{TNodeEndType::tneNone, TNodeEndType::tneNone, TNodeEndType::tneError}));
    EXPECT_EQ(current(), "FF");

    // The student's own move ends the line: marked wrong without a further message.
    load(kTree);
    click(7, 7);
    EXPECT_EQ(sent, (std::vector<std::string>{"1", "FSTEP B[GG];"}));
    EXPECT_EQ(record.GetCurrentEndType(), TNodeEndType::tneError);
    EXPECT_FALSE(h.board->FNextStepTimer->enabled());
    wait(1000);
    EXPECT_EQ(sent.size(), 2u);
}

TEST_F(Answering, OffTreeAnswers)
{
    struct Case {
        const char* name;
        const char* moves;
        int code;  // where the record stands
        bool needResponse;
        bool playsRequests;
        const char* point;  // two letters
        std::vector<std::string> messages;
        int stoneAfter;  // at the point
    };
    const Case cases[] = {
        {"judged wrong while the line goes on", kTree, -4, true, true, "KK", {"FSTEP B[KK];", "NULL"}, 0},
        {"judged wrong at the end of a line, then asked for", kTree, -5, true, true, "KK",
         {"FSTEP W[KK];", "NULL", "STEP KK", "1"}, 2},
        {"an occupied point is judged but not asked for", kTree, -5, true, true, "QQ", {"FSTEP W[QQ];", "NULL"}, 2},
        {"free play asks for the move", kTree, -4, false, true, "KK", {"STEP KK", "1"}, 1},
        {"free play asks once when the host does not play", kTree, -4, false, false, "KK", {"STEP KK"}, 0},
        {"free play refuses an occupied point", kTree, -4, false, true, "AA", {}, 2},
        {"a record without moves only asks", "", -4, true, true, "KK", {"STEP KK", "1"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(c.moves, c.code);
        h.board->NeedResponse = c.needResponse;
        playsRequests = c.playsRequests;
        cursorClick(records::CorStrToNum(c.point[0]), records::CorStrToNum(c.point[1]));
        EXPECT_EQ(sent, c.messages);
        EXPECT_EQ(stone(c.point), c.stoneAfter);
        EXPECT_FALSE(h.board->FNextStepTimer->enabled());
    }
}

TEST_F(Answering, LegalityIsTestedForTheColourToMove)
{
    // White stones on B1 and A2 with white to move: A1 is white's to take, though it would be black's
    // suicide. Then the colours swapped: A1 would be white's suicide, which the host would play.
    struct Case {
        const char* moves;
        std::vector<std::string> messages;
        int stoneAfter;
    };
    const Case cases[] = {
        {"B[QQ];W[BA];B[QD];W[AB];B[DQ];", {"FSTEP W[AA];", "NULL", "STEP AA", "1"}, 2},
        {"W[QQ];B[BA];W[QD];B[AB];W[DQ];B[DD];", {"FSTEP W[AA];", "NULL"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moves);
        load(c.moves, -5);
        cursorClick(1, 1);
        EXPECT_EQ(sent, c.messages);
        EXPECT_EQ(stone("AA"), c.stoneAfter);
        EXPECT_TRUE(h.board->selfBoard->isConsistent());
    }
}

// The colour to play is the colour of the move the record holds next, else the other colour than the
// last one: a problem's setup of black stones rides on a black move, and black answers it.
TEST_F(Answering, TheColourToPlayIsTheRecordsNextMove)
{
    struct Case {
        const char* moves;
        int code;
        int colour;
        const char* offTree;  // what a click off the tree reports
    };
    const Case cases[] = {
        {"B[CRBDR];B[BS];W[CS];B[DS]<E 1/E>;", -4, 1, "FSTEP B[KK];"},
        {"W[CQBCRBDR];B[BS];W[CS];", -4, 1, "FSTEP B[KK];"},
        {"B[CRWCQ];W[BS];", -4, 2, "FSTEP W[KK];"},
        {"B[CRBDR];B[BS];W[CS];", -5, 1, "FSTEP B[KK];"},
        {"B[CRBDR];", -4, 2, "FSTEP W[KK];"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moves);
        load(c.moves, c.code);
        EXPECT_EQ(h.board->GetCurrentColor(), c.colour);
        cursorClick(10, 10);
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.front(), c.offTree);
    }
}

TEST_F(Answering, NothingIsJudgedWhileClicksAreLockedOrInCounting)
{
    load(kTree);
    auto& b = *h.board;
    b.CanClick = false;
    cursorClick(4, 4);
    b.CanClick = true;
    b.SetBoardType(TAliasBoardType::taBTCalc);
    sent.clear();
    cursorClick(4, 4);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(current(), "AA");
    EXPECT_FALSE(b.FNextStepTimer->enabled());
}

TEST_F(Answering, APendingReplyIsDroppedWhenTheRecordMoves)
{
    // The host empties the board for the next problem before the reply came.
    load(kTree);
    click(4, 4);
    h.board->Clear();
    EXPECT_FALSE(h.board->FNextStepTimer->enabled());
    sent.clear();
    wait(1000);
    EXPECT_TRUE(sent.empty());

    // The host navigates (replaying the solution, say): the reply is not played over it.
    load(kTree);
    click(4, 4);
    h.board->GotoStep(-4);
    sent.clear();
    wait(1000);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(current(), "AA");
    // And clicks count again at once.
    click(4, 4);
    EXPECT_EQ(sent, (std::vector<std::string>{"1", "FSTEP B[DD];"}));
}

TEST_F(Answering, ChoosingPoints)
{
    // The answer points DD (under a stone) and PQ.
    load("B[DD]<G DDPQ/G>;");
    const auto chosenLabels = [this] {
        int count = 0;
        for (const auto& label : h.controls.labels)
            count += label->styleLookup() == "chosenLayout";
        return count;
    };
    // A point chosen again changes nothing, not even the cursor.
    const std::pair<const char*, std::vector<std::string>> steps[] = {
        {"DD", {"CHOSENVALID"}},
        {"PQ", {"CHOSENVALID", "CHOSENOK"}},
        {"DD", {"CHOSENVALID", "CHOSENOK"}},
        {"KK", {"CHOSENVALID", "CHOSENOK", "CHOSENWRONG"}},
    };
    std::size_t before = 0;
    for (const auto& [point, messages] : steps) {
        SCOPED_TRACE(point);
        click(records::CorStrToNum(point[0]), records::CorStrToNum(point[1]));
        EXPECT_EQ(sent, messages);
        EXPECT_EQ(cursor.isVisible(), sent.size() == before);
        before = sent.size();
    }
    EXPECT_EQ(h.board->GetCurrentChosenPoint(), "DDPQKK");
    EXPECT_EQ(chosenLabels(), 3);
    EXPECT_EQ(current(), "DD");
    EXPECT_FALSE(h.board->FNextStepTimer->enabled());

    // The solution shows every answer point chosen.
    h.board->SetCurrentChosenPoint();
    EXPECT_EQ(h.board->GetCurrentChosenPoint(), "DDPQ");
    EXPECT_EQ(chosenLabels(), 2);
    h.board->Clear();
    EXPECT_EQ(h.board->GetCurrentChosenPoint(), "");
    EXPECT_EQ(chosenLabels(), 0);
}

TEST_F(PlayClicks, RecordedMovesAreFollowedAndNewOnesAskedFor)
{
    struct Case {
        const char* name;
        const char* point;
        int addStonetype;
        std::vector<std::string> messages;
        const char* currentAfter;
    };
    // The record stands on DD; its next move is QQ and a variation there starts with EE.
    const Case cases[] = {
        {"the next move", "QQ", 0, {"1", "1"}, "QQ"},
        {"a variation's first move", "EE", 0, {"1", "1"}, "EE"},
        {"a new move, for white after black", "KK", 0, {"STEP KK"}, "DD"},
        {"a recorded point with a stone colour chosen", "QQ", 1, {"STEP QQ"}, "DD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        playsRequests = false;
        load("B[DD]<V W[EE];/V>;W[QQ];");
        h.board->addStonetype = c.addStonetype;
        click(records::CorStrToNum(c.point[0]), records::CorStrToNum(c.point[1]));
        EXPECT_EQ(sent, c.messages);
        EXPECT_EQ(current(), c.currentAfter);
        EXPECT_EQ(h.board->mColor, c.messages.size() == 1 ? (c.addStonetype ? c.addStonetype : 2) : 1);
    }
}

TEST_F(PlayClicks, NewMovesAreTestedForTheirColour)
{
    // Black stones on B1 and A2: A1 is white's suicide, black's own point.
    const char* moves = "B[BA];W[QQ];B[AB];";
    struct Case {
        int addStonetype;
        std::vector<std::string> messages;
    };
    const Case cases[] = {{0, {}}, {2, {}}, {1, {"STEP AA"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.addStonetype);
        playsRequests = false;
        load(moves, -5);
        h.board->addStonetype = c.addStonetype;
        cursorClick(1, 1);
        EXPECT_EQ(sent, c.messages);
    }
}

TEST_F(PlayClicks, ShiftClicksCountingAndTheLockAskForNothing)
{
    playsRequests = false;
    load("B[DD];W[QQ];");
    auto& b = *h.board;
    b.NowShiftClicked = true;
    cursorClick(10, 10);
    b.NowShiftClicked = false;
    b.CanClick = false;
    cursorClick(10, 10);
    b.CanClick = true;
    b.SetBoardType(TAliasBoardType::taBTCalc);
    sent.clear();
    cursorClick(10, 10);
    cursorClick(16, 16);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(current(), "DD");
}

}  // namespace
}  // namespace boardtest
