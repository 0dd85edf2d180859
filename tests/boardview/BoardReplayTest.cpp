#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Stream.h"
#include "tests/boardview/BoardHarness.h"
#include "tools/fixtures/RecordFileWriter.h"

namespace boardtest {
namespace {

using boardview::BoardLayer;

// What the host saw with a message: the text, how often the board had been repainted, and the
// position it could read.
struct Seen {
    std::string text;
    int repaints;
    std::string position;
};

template <typename Tag>
class Replay : public BoardTest<Tag> {
public:
    std::vector<Seen> seen;
    // Runs inside the handler after the message is noted, as a host that calls back in.
    std::function<void(const std::string&)> answer;

    void watch()
    {
        this->board().OnSendOut = [this](std::string& msg) {
            seen.push_back({msg, this->h.controls.repaints, this->board().GetPositionStr()});
            // The answer may replace itself: it runs on a copy.
            if (const auto current = answer)
                current(msg);
        };
    }
    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        for (const Seen& s : seen)
            out.push_back(s.text);
        return out;
    }
    // Hands the record to the board and shows its current move, forgetting what that sent.
    void show(Record<Tag::value>& record)
    {
        this->board().pu = &record;
        this->board().GotoStep(0);
        seen.clear();
    }
};
TYPED_TEST_SUITE(Replay, BothVariants, VariantNames);

// An empty 19-line position with stones at the points given as two letters and colour digits.
std::string positionWith(std::initializer_list<std::pair<const char*, char>> stones, int size = 19)
{
    std::string position(static_cast<std::size_t>(size * size), '0');
    for (const auto& [point, colour] : stones) {
        const int column = records::CorStrToNum(point[0]);
        const int row = records::CorStrToNum(point[1]);
        position[static_cast<std::size_t>((row - 1) * size + column - 1)] = colour;
    }
    return position;
}

TYPED_TEST(Replay, NavigationSendsItsMessagesInOrder)
{
    constexpr Variant V = TestFixture::V;
    struct Case {
        const char* name;
        // Where the cursor starts: 1 the first move, 3 the last, 0 the setup position with the cursor
        // kept on the last move, -1 a record without moves.
        int start;
        int code;
        std::vector<std::string> messages;
        int stonesShown;
    };
    const Case cases[] = {
        {"stay", 3, 0, {"1"}, 3},
        {"forward at the end", 3, -3, {"1", "99"}, 3},
        {"forward to the end", 1, -3, {"1"}, 2},
        {"back", 3, -2, {"1"}, 2},
        {"first", 3, -4, {"1"}, 1},
        {"ten forward to the end", 1, -6, {"1"}, 3},
        {"ten back", 3, -7, {"1"}, 1},
        {"setup stays", 0, -7, {}, 0},
        {"off the setup position", 0, -3, {"1", "99"}, 3},
        {"no moves", -1, -3, {}, 0},
        {"no moves, to the end", -1, -5, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness<V> h;
        auto record = recordOf<V>(c.start < 0 ? "" : "B[DD];W[QQ];B[DQ];");
        h.board->pu = record.get();
        if (c.start == 1)
            record->GotoStep(-4);
        if (c.start == 0)
            record->isOnInit = true;
        std::vector<Seen> seen;
        h.board->OnSendOut = [&](std::string& msg) {
            seen.push_back({msg, h.controls.repaints, h.board->GetPositionStr()});
        };
        const int before = h.controls.repaints;
        h.board->GotoStep(c.code);
        std::vector<std::string> texts;
        for (const Seen& s : seen)
            texts.push_back(s.text);
        EXPECT_EQ(texts, c.messages);
        const std::string shown = h.board->GetPositionStr();
        EXPECT_EQ(static_cast<int>(std::count_if(shown.begin(), shown.end(), [](char p) { return p != '0'; })),
                  c.stonesShown);
        // The board is redrawn; "1" comes with the new position, before the redraw, and "99" after it.
        EXPECT_GT(h.controls.repaints, before);
        for (const Seen& s : seen) {
            EXPECT_EQ(s.position, shown);
            EXPECT_EQ(s.repaints, s.text == "1" ? before : h.controls.repaints);
        }
    }
}

TYPED_TEST(Replay, CapturesOfTheReplayComeBeforeItsMessage)
{
    auto& b = this->board();
    // The white stone at EE is in atari; the last black move takes it.
    auto record = recordOf<TestFixture::V>("W[EE];B[ED];W[AA];B[DE];W[AB];B[FE];W[AC];B[EF];");
    this->show(*record);
    this->watch();
    b.GotoStep(-4);
    b.GotoStep(-5);
    EXPECT_EQ(this->texts(), (std::vector<std::string>{"1", "WHITED 1", "1"}));
    // Navigation counts again from nothing; an unchanged total is not reported.
    EXPECT_EQ(b.WhiteDead(), 1);
}

TYPED_TEST(Replay, MovesFromTheHostEnterTheRecordAtItsCursor)
{
    auto& b = this->board();
    auto record = recordOf<TestFixture::V>("");
    this->show(*record);
    this->watch();
    FakeControl& cursor = this->cursor;
    b.SetIndicator(&cursor, 4, 4);

    // An empty record: the move is added, shown and its position kept.
    b.ReceiveStep(" B[DD] ");
    EXPECT_FALSE(cursor.isVisible());
    EXPECT_EQ(stoneAt(b, "DD"), 1);
    EXPECT_EQ(b.GetCurrentColor(), 2);
    EXPECT_EQ(this->texts(), (std::vector<std::string>{"1"}));
    ASSERT_EQ(b.BoardShapeString.size(), 1u);
    EXPECT_EQ(b.BoardShapeString[0], positionWith({{"DD", '1'}}));

    // At the end of the main line: appended, replayed, then the new position is kept.
    b.ReceiveStep("W[QQ]");
    ASSERT_EQ(b.BoardShapeString.size(), 2u);
    EXPECT_EQ(b.BoardShapeString[1], positionWith({{"DD", '1'}, {"QQ", '2'}}));

    // Inside the line: a variation opens, and the position the move starts from is the one kept.
    b.GotoStep(-4);
    this->seen.clear();
    b.ReceiveStep("W[PD]");
    auto* node = record->GetCurrentStep();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->x, 15);
    EXPECT_NE(node->parent()->parent(), nullptr);
    EXPECT_EQ(stoneAt(b, "PD"), 2);
    EXPECT_EQ(stoneAt(b, "QQ"), 0);
    ASSERT_EQ(b.BoardShapeString.size(), 3u);
    EXPECT_EQ(b.BoardShapeString[2], positionWith({{"DD", '1'}}));
    EXPECT_EQ(this->texts(), (std::vector<std::string>{"1"}));

    // On a variation the move extends it.
    b.ReceiveStep("B[CC]");
    EXPECT_EQ(record->GetCurrentStep()->preNode(), node);
    EXPECT_EQ(node->parent()->Count(), 2);
    EXPECT_EQ(record->GetTotalSteps(), 2);
}

TYPED_TEST(Replay, AMoveOnTheSetupPositionIsShownAtOnce)
{
    auto& b = this->board();
    auto record = recordOf<TestFixture::V>("B[DD];W[QQ];");
    record->isOnInit = true;
    this->show(*record);
    this->watch();
    const int before = this->h.controls.repaints;
    b.ReceiveStep("B[DQ]");
    // The move goes to the end of the line and the board shows the record where its cursor now is.
    EXPECT_FALSE(record->isOnInit);
    EXPECT_EQ(record->GetCurrentStep()->x, 4);
    EXPECT_EQ(record->GetCurrentStep()->preNode()->x, 16);
    EXPECT_EQ(b.GetPositionStr(), positionWith({{"DD", '1'}, {"QQ", '2'}, {"DQ", '1'}}));
    EXPECT_GT(this->h.controls.repaints, before);
    EXPECT_EQ(this->texts(), (std::vector<std::string>{"1"}));
    ASSERT_EQ(b.BoardShapeString.size(), 1u);
    EXPECT_EQ(b.BoardShapeString[0], b.GetPositionStr());
}

// Record files keep a problem's stones on the setup node, not on a first move.
TYPED_TEST(Replay, SetupStonesStandUnderEveryPosition)
{
    constexpr Variant V = TestFixture::V;
    auto& b = this->board();
    Record<V> record;
    platform::MemoryStream file(fixtures::recordFile(
        {.text = fixtures::recordText({.init = "I[00BCRBDRWCQWDQ]", .steps = "W[ER];B[DS];\r\n"})}));
    record.LoadFromStream(file);
    ASSERT_EQ(record.InitStep()->ShapeStr, "BCRBDRWCQWDQ");
    const std::string setup = positionWith({{"CR", '1'}, {"DR", '1'}, {"CQ", '2'}, {"DQ", '2'}});
    b.Clear();
    b.pu = &record;
    record.isOnInit = true;

    // On the setup position, as the practice screens first show a problem.
    b.GotoStep(0);
    EXPECT_EQ(b.GetPositionStr(), setup);
    const auto stonesDrawn = [this] { return this->h.lastRedraw(Kind::DrawBitmap).size() - 1; };
    EXPECT_EQ(stonesDrawn(), 4u);

    // Every move stands on them, whichever way the record is walked.
    b.GotoStep(-4);
    EXPECT_EQ(b.GetPositionStr(), positionWith({{"CR", '1'}, {"DR", '1'}, {"CQ", '2'}, {"DQ", '2'}, {"ER", '2'}}));
    b.GotoStep(-5);
    EXPECT_EQ(b.GetPositionStr(),
              positionWith({{"CR", '1'}, {"DR", '1'}, {"CQ", '2'}, {"DQ", '2'}, {"ER", '2'}, {"DS", '1'}}));
    EXPECT_EQ(stonesDrawn(), 6u);
    b.ReceiveStep("W[ES]");
    EXPECT_EQ(stoneAt(b, "CR"), 1);
    EXPECT_EQ(stoneAt(b, "ES"), 2);

    // Taken back to the setup position, the setup stones stay.
    b.Undo();
    b.Undo();
    b.Undo();
    EXPECT_TRUE(record.isOnInit);
    EXPECT_EQ(b.GetPositionStr(), setup);
    EXPECT_EQ(b.GetCurrentColor(), 1);
}

TYPED_TEST(Replay, PassesAreMovesThatRepeatNoPosition)
{
    auto& b = this->board();
    auto record = recordOf<TestFixture::V>("");
    this->show(*record);
    b.ReceiveStep("B[DD]");
    b.ReceiveStep("W[WW]");
    EXPECT_EQ(record->GetCurrentStep()->y, records::rows::kPass);
    EXPECT_EQ(b.GetCurrentColor(), 1);
    // The pass keeps an entry that matches no position.
    ASSERT_EQ(b.BoardShapeString.size(), 2u);
    EXPECT_EQ(b.BoardShapeString[1], "");
    std::string question = "6";
    b.HandleRulesMessage(question);
    EXPECT_EQ(question, "OK 1");

    // Taking the pass back takes back its own entry: the move before still counts.
    b.Undo();
    ASSERT_EQ(b.BoardShapeString.size(), 1u);
    question = "6";
    b.HandleRulesMessage(question);
    EXPECT_EQ(question, "OK 1");

    // A pass inside a line is recorded as a pass, not as a point.
    b.ReceiveStep("W[QQ]");
    b.GotoStep(-4);
    b.ReceiveStep("W[WW]");
    const auto* pass = record->GetCurrentStep();
    EXPECT_EQ(pass->x, 0);
    EXPECT_EQ(pass->y, records::rows::kPass);
    EXPECT_NE(pass->parent()->parent(), nullptr);
    EXPECT_EQ(b.GetCurrentColor(), 1);
    EXPECT_EQ(record->GetToCurrent(true).find("[0"), std::string::npos);
}

// A line handed in as text is kept as if its moves had come one by one: the ko it ends in holds.
TYPED_TEST(Replay, ALoadedLineJoinsTheHistoryAsIfItsMovesHadBeenReceived)
{
    constexpr Variant V = TestFixture::V;
    // Black's E4 ko stone is taken by White's D4 after a pass and a capture elsewhere (White's A1).
    const std::vector<std::string> moves = {"B[CD]", "W[FD]", "B[DC]", "W[EC]", "B[DE]", "W[EE]", "B[ED]", "W[AA]",
                                            "B[AB]", "W[WW]", "B[BA]", "W[DD]"};
    Harness<V> received;
    auto clicked = recordOf<V>("");
    received.board->pu = clicked.get();
    for (const std::string& move : moves)
        received.board->ReceiveStep(move);
    ASSERT_EQ(received.board->BoardShapeString.size(), moves.size());

    auto& b = this->board();
    auto record = recordOf<V>("");
    this->show(*record);
    this->watch();
    std::string text;
    for (const std::string& move : moves)
        text += move + ";";
    b.LoadFromString(text);
    EXPECT_EQ(b.BoardShapeString, received.board->BoardShapeString);
    // Only the messages of showing the line's end, with its captures counted once.
    EXPECT_EQ(this->texts(), (std::vector<std::string>{"WHITED 1", "BLACKD 1", "1"}));
    EXPECT_EQ(b.WhiteDead(), 1);
    EXPECT_EQ(b.BlackDead(), 1);
    EXPECT_EQ(b.GetPositionStr(), received.board->GetPositionStr());
    EXPECT_EQ(b.GetCurrentColor(), 1);
    EXPECT_TRUE(b.selfBoard->isConsistent());

    // Black's retake at E4 would bring back the position before White's D4: the one after move 11.
    std::vector<std::string> answers;
    b.selfBoard->OnMessage = [&](std::string& msg) {
        b.HandleRulesMessage(msg);
        answers.push_back(msg);
    };
    EXPECT_FALSE(b.selfBoard->inStepCheck(4, 3, 1, 0));
    EXPECT_EQ(answers, (std::vector<std::string>{"OK 11"}));
    if constexpr (V == Variant::Play) {
        b.CurX = 5;
        b.CurY = 4;
        this->seen.clear();
        b.ClickAtCursor();
        EXPECT_TRUE(this->seen.empty()) << "the retake was requested";
    }
}

TYPED_TEST(Replay, MovesOffTheBoardAreRefused)
{
    auto& b = this->board();
    auto record = recordOf<TestFixture::V>("B[DD];");
    this->show(*record);
    this->watch();
    // U is column 20 and V column 21: beyond a 19-line board. X is no column, nor is Y, nor "0".
    for (const char* move : {"W[UU]", "W[VD]", "W[DV]", "W[XX]", "W[DY]", "W[0D]", "W[D]", "C[DD]", "W(DD)", "W[ZA]"}) {
        b.ReceiveStep(move);
        EXPECT_EQ(record->GetTotalSteps(), 1) << move;
    }
    EXPECT_TRUE(this->seen.empty());
    EXPECT_TRUE(b.BoardShapeString.empty());
    EXPECT_TRUE(b.selfBoard->isConsistent());

    // A record that holds such moves replays around them; the rules grid never sees them.
    auto stored = recordOf<TestFixture::V>("B[UU];W[DD];B[AV];B[VA];B[QQ];");
    this->show(*stored);
    EXPECT_EQ(b.GetPositionStr(), positionWith({{"DD", '2'}, {"QQ", '1'}}));
    b.PutStone(0, 5, 1);
    b.PutStone(20, 3, 1);
    b.PutStone(3, 0, 2);
    EXPECT_EQ(b.GetPositionStr(), positionWith({{"DD", '2'}, {"QQ", '1'}}));
    EXPECT_TRUE(b.selfBoard->isConsistent());
}

TYPED_TEST(Replay, ColumnVIsAColumnOfTheTwentyOneLineBoard)
{
    auto& b = this->board();
    b.SetBoardsize(21);
    b.SetWriteCount(true);
    auto record = recordOf<TestFixture::V>("B[VV];W[VA];B[AV];");
    this->show(*record);
    EXPECT_EQ(stoneAt(b, "VV"), 1);
    EXPECT_EQ(stoneAt(b, "VA"), 2);
    EXPECT_EQ(stoneAt(b, "AV"), 1);
    // Numbered like any other move.
    EXPECT_EQ(b.NewNumericBoard->Board[20][20], 1);
    EXPECT_EQ(b.NewNumericBoard->Board[0][20], 2);
    EXPECT_EQ(b.NewNumericBoard->Board[20][0], 3);
    b.ReceiveStep("W[VD]");
    EXPECT_EQ(record->GetCurrentStep()->x, 21);
    EXPECT_EQ(stoneAt(b, "VD"), 2);
    EXPECT_EQ(b.NewNumericBoard->Board[3][20], 4);

    // On a 19-line board an item in column V is the legacy marker: no stone, no number.
    b.SetBoardsize(19);
    auto marked = recordOf<TestFixture::V>("B[DD];W[VD];B[QQ];");
    this->show(*marked);
    EXPECT_EQ(b.GetPositionStr(), positionWith({{"DD", '1'}, {"QQ", '1'}}));
    EXPECT_EQ(b.NewNumericBoard->Board[3][3], 1);
    EXPECT_EQ(b.NewNumericBoard->Board[15][15], 3);
}

TYPED_TEST(Replay, UndoTakesBackTheLastMoveAndItsPosition)
{
    auto& b = this->board();
    auto record = recordOf<TestFixture::V>("");
    this->show(*record);
    // White's stone at EE is taken by the last black move.
    for (const char* move : {"W[EE]", "B[ED]", "W[AA]", "B[DE]", "W[AB]", "B[FE]", "W[AC]", "B[EF]", "W[SS]"})
        b.ReceiveStep(move);
    EXPECT_EQ(b.WhiteDead(), 1);
    ASSERT_EQ(b.BoardShapeString.size(), 9u);
    this->watch();
    b.Undo();
    EXPECT_EQ(b.BoardShapeString.size(), 8u);
    EXPECT_EQ(stoneAt(b, "SS"), 0);
    EXPECT_EQ(stoneAt(b, "EE"), 0);
    // The replay counts its captures afresh: still one, not two.
    EXPECT_EQ(b.WhiteDead(), 1);
    EXPECT_EQ(this->texts(), (std::vector<std::string>{"WHITED 1"}));
    EXPECT_EQ(b.GetCurrentColor(), 2);

    // Inside the line nothing can be taken back.
    b.GotoStep(-4);
    b.Undo();
    EXPECT_EQ(record->GetTotalSteps(), 8);
    EXPECT_EQ(b.BoardShapeString.size(), 8u);

    // Down to no move: an empty board, black to move, no numbers.
    b.GotoStep(-5);
    b.SetWriteCount(true);
    for (int i = 0; i < 8; ++i)
        b.Undo();
    EXPECT_TRUE(record->isOnInit);
    EXPECT_EQ(b.GetPositionStr(), std::string(361, '0'));
    EXPECT_EQ(b.GetCurrentColor(), 1);
    EXPECT_TRUE(b.BoardShapeString.empty());
    EXPECT_EQ(b.NewNumericBoard->Board[4][4], 0);
    b.Undo();
    EXPECT_TRUE(b.BoardShapeString.empty());
}

TYPED_TEST(Replay, ClearEmptiesEverythingAndAliasClearOnlyTheNumbers)
{
    auto& b = this->board();
    auto record = recordOf<TestFixture::V>("B[DD];W[QQ];");
    b.SetWriteCount(true);
    this->show(*record);
    b.ReceiveStep("B[DQ]");
    b.CountStart = 2;

    b.AliasClear();
    EXPECT_EQ(b.NewNumericBoard->Board[3][3], 0);
    EXPECT_EQ(record->GetTotalSteps(), 3);
    EXPECT_EQ(b.BoardShapeString.size(), 1u);
    EXPECT_EQ(b.CountStart, 2);

    if constexpr (TestFixture::V == Variant::Problem) {
        b.CurrentChosePoint = "DDPQ";
        b.NeedResponse = false;
        b.SelfDraw();
        EXPECT_EQ(this->h.controls.labels.size(), 2u);
    }
    const int before = this->h.controls.repaints;
    b.Clear();
    EXPECT_EQ(b.CountStart, 0);
    EXPECT_TRUE(record->isOnInit);
    EXPECT_EQ(record->GetCurrentStep(), nullptr);
    EXPECT_EQ(b.GetPositionStr(), std::string(361, '0'));
    EXPECT_TRUE(b.BoardShapeString.empty());
    EXPECT_GT(this->h.controls.repaints, before);
    if constexpr (TestFixture::V == Variant::Problem) {
        EXPECT_EQ(b.CurrentChosePoint, "");
        EXPECT_TRUE(b.AllChosenPoint.empty());
        EXPECT_TRUE(this->h.controls.labels.empty());
        EXPECT_TRUE(b.NeedResponse);
    }
    // An empty record shows an empty board and says nothing.
    this->watch();
    b.GotoStep(-5);
    EXPECT_TRUE(this->seen.empty());
    EXPECT_EQ(b.SaveToString(), "");
}

TYPED_TEST(Replay, SavesTheRecordAndTellsTheColourToMove)
{
    auto& b = this->board();
    EXPECT_EQ(b.SaveToString(), "");
    EXPECT_EQ(b.GetCurrentColor(), 1);
    auto record = recordOf<TestFixture::V>("B[DD];W[QQ];B[DQ];");
    this->show(*record);
    EXPECT_EQ(b.GetCurrentColor(), 2);
    EXPECT_EQ(b.SaveToString(), record->SaveToString());
    EXPECT_NE(b.SaveToString().find("B[DQ]"), std::string::npos);
}

TYPED_TEST(Replay, MarksAndNumbersAreShownAnewByARedraw)
{
    auto& b = this->board();
    auto record = recordOf<TestFixture::V>("B[DD];W[QQ];");
    record->CurrentStep->GraphStr = "0DD1PP";
    this->show(*record);
    b.DeleteGraphOnCor("DD");
    b.DrawGraph_Ex();
    // Only the triangle at PP is left: one filled path, no disc.
    EXPECT_EQ(this->h.lastRedraw(Kind::FillPath).size(), 1u);
    EXPECT_TRUE(this->h.lastRedraw(Kind::FillEllipse).empty());
    EXPECT_EQ(this->h.controls.layerOf(BoardLayer::Graph).front, this->h.controls.stacking);
    if constexpr (TestFixture::V == Variant::Play) {
        b.SetWriteCount(true);
        b.repaintCount();
        EXPECT_EQ(this->h.lastRedraw(Kind::FillText).size(), 2u);
        EXPECT_EQ(this->h.controls.layerOf(BoardLayer::Numeric).front, this->h.controls.stacking);
    }
}

// Hosts answer from inside their handlers; the board must come out whole.
TYPED_TEST(Replay, HostsThatCallBackInFromTheirHandlers)
{
    constexpr Variant V = TestFixture::V;
    auto& b = this->board();
    this->watch();

    // The study board's way: a message answered by playing a move, here once, on the first "1".
    auto record = recordOf<V>("");
    this->show(*record);
    bool answered = false;
    this->answer = [&](const std::string& msg) {
        if (msg == "1" && !answered) {
            answered = true;
            b.ReceiveStep("W[QQ]");
        }
    };
    b.ReceiveStep("B[DD]");
    EXPECT_EQ(record->GetTotalSteps(), 2);
    EXPECT_EQ(b.GetPositionStr(), positionWith({{"DD", '1'}, {"QQ", '2'}}));
    EXPECT_EQ(this->texts(), (std::vector<std::string>{"1", "1"}));
    EXPECT_EQ(b.BoardShapeString.size(), 2u);

    // A host that takes its record away while it reads the position: no "99" and no failure.
    this->seen.clear();
    this->answer = [&](const std::string& msg) {
        if (msg == "1")
            b.pu = nullptr;
    };
    b.GotoStep(-3);
    EXPECT_EQ(this->texts(), (std::vector<std::string>{"1"}));

    // A host that changes the board size when a capture is reported, while the rules model is still
    // placing the capturing stone, and then navigates.
    auto capture = recordOf<V>("W[EE];B[ED];W[AA];B[DE];W[AB];B[FE];W[AC];B[EF];B[QQ];");
    b.pu = capture.get();
    this->seen.clear();
    this->answer = [&](const std::string& msg) {
        if (msg.starts_with("WHITED")) {
            this->answer = nullptr;
            b.SetBoardsize(13);
            b.GotoStep(-4);
        }
    };
    b.GotoStep(0);
    EXPECT_EQ(b.BoardSize(), 13);
    EXPECT_TRUE(b.selfBoard->isConsistent());
    EXPECT_EQ(b.selfBoard->BoardSize(), 13);

    // A host that replaces its own handler while it runs.
    int later = 0;
    b.SetBoardsize(19);
    b.OnSendOut = [&](std::string&) {
        b.OnSendOut = [&](std::string&) { ++later; };
    };
    b.GotoStep(0);
    b.GotoStep(0);
    EXPECT_EQ(later, 1);
}

}  // namespace
}  // namespace boardtest
