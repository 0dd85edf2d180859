#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/boardview/BoardHarness.h"

namespace boardtest {
namespace {

using boardview::BoardLayer;
using boardview::TShapeClick;
using platform::gui::MouseButton;
using records::TAliasBoardType;
using records::TDrawingType;
using records::TRealPoint;

// Pointer input on a 400 by 400 board of 19 lines with the margin layout: cell 20, the point of
// column k at k * 20.
template <typename Tag>
class Input : public BoardTest<Tag> {
public:
    void SetUp() override
    {
        this->board().SetIndicator(&this->cursor, 10, 10);
        this->listen();
    }
    void move(float x, float y) { this->board().MouseMove(0, x, y); }
    void press(float x, float y) { this->board().MouseDown(MouseButton::Left, platform::gui::ssLeft, x, y); }
    void release(float x, float y, MouseButton button = MouseButton::Left) { this->board().MouseUp(button, 0, x, y); }
    void click(float x, float y)
    {
        move(x, y);
        press(x, y);
        release(x, y);
    }
    // Shows record at its current move.
    void show(Record<Tag::value>& record)
    {
        this->board().pu = &record;
        this->board().GotoStep(0);
        this->sent.clear();
    }
    // The cursor button's square: a cell / 1.5 wide, centred on the point at (x, y).
    void expectCursorAt(double x, double y, double cell = 20)
    {
        const RectF r = this->cursor.bounds();
        EXPECT_NEAR(r.left, x - cell / 3, 1e-3);
        EXPECT_NEAR(r.top, y - cell / 3, 1e-3);
        EXPECT_NEAR(r.width(), cell / 1.5, 1e-3);
        EXPECT_NEAR(r.height(), cell / 1.5, 1e-3);
    }
};
TYPED_TEST_SUITE(Input, BothVariants, VariantNames);

TYPED_TEST(Input, ThePointerPicksAPointAndTheCursorFollows)
{
    auto& b = this->board();
    this->move(81, 79);
    EXPECT_EQ(b.CurX, 4);
    EXPECT_EQ(b.CurY, 4);
    EXPECT_EQ(b.MousePos, "D4");
    EXPECT_EQ(b.rememberPos, (TRealPoint{81, 79}));
    EXPECT_TRUE(this->cursor.isVisible());
    this->expectCursorAt(80, 80);

    // Off the grid, or half a cell between two lines, nothing changes.
    for (const auto& [x, y] : {std::pair{395.0f, 80.0f}, {90.0f, 80.0f}, {80.0f, -12.0f}}) {
        this->move(x, y);
        EXPECT_EQ(b.CurX, 4);
        EXPECT_EQ(b.MousePos, "D4");
        this->expectCursorAt(80, 80);
    }
    this->move(380, 21);
    EXPECT_EQ(b.MousePos, "T1");

    // The cursor hides over a stone and shows again beside it; the host may keep it hidden.
    auto record = recordOf<TestFixture::V>("B[DD];W[QQ];");
    this->show(*record);
    this->move(80, 80);
    EXPECT_FALSE(this->cursor.isVisible());
    this->move(100, 80);
    EXPECT_TRUE(this->cursor.isVisible());
    b.NowShowMoveIndicator = false;
    this->move(120, 80);
    EXPECT_FALSE(this->cursor.isVisible());
    b.NowShowMoveIndicator = true;

    record->CurrentStep->GraphStr = "aFD";
    this->move(120, 80);
    if constexpr (TestFixture::V == Variant::Play) {
        // The play board keeps marks clear of the cursor.
        EXPECT_FALSE(this->cursor.isVisible());
    } else {
        EXPECT_TRUE(this->cursor.isVisible());
        // Every point of a choose-the-points move can be chosen, stones included.
        record->CurrentStep->chosenPointStr = "DDPQ";
        this->move(80, 80);
        EXPECT_TRUE(this->cursor.isVisible());
    }

    // Without a cursor button the pointer is not followed.
    b.SetIndicator(nullptr, 0, 0);
    this->move(200, 200);
    EXPECT_EQ(b.MousePos, this->V == Variant::Play ? "F4" : "D4");
}

TEST(ProblemInput, WithoutCoordinatesTheBoardPicksItsOwnCells)
{
    Harness<Variant::Problem> h;
    FakeControl cursor;
    auto& b = *h.board;
    b.SetShowCor(false);
    b.SetIndicator(&cursor, 10, 10);
    const double cell = 400.0 / 19;
    const auto g = b.boardGeometry();
    EXPECT_DOUBLE_EQ(g.cell, cell);

    b.MouseMove(0, 30, 30);
    EXPECT_EQ(b.CurX, 2);
    EXPECT_EQ(b.MousePos, "B2");
    EXPECT_NEAR(cursor.bounds().left, g.point(2) - cell / 3, 1e-3);
    // Left of the board the first column is picked, but no window holds the pointer.
    b.MouseMove(0, -3, 30);
    EXPECT_EQ(b.CurX, 1);
    EXPECT_EQ(b.MousePos, "");

    // A tap picks the point under the finger, as the pointer does, and centres the cursor on it.
    const double x = g.point(5) + cell / 3;
    const double y = g.point(7) - cell / 3;
    EXPECT_TRUE(b.DoGesture({static_cast<float>(x), static_cast<float>(y)}));
    EXPECT_EQ(b.CurX, 5);
    EXPECT_EQ(b.CurY, 7);
    EXPECT_NEAR(cursor.bounds().left, g.point(5) - cell / 3, 1e-3);
    EXPECT_NEAR(cursor.bounds().top, g.point(7) - cell / 3, 1e-3);
    b.MouseMove(0, static_cast<float>(x), static_cast<float>(y));
    EXPECT_EQ(b.CurX, 5);
    EXPECT_EQ(b.CurY, 7);
    h.board.reset();
}

TYPED_TEST(Input, ATapMovesTheCursorWithoutClicking)
{
    auto& b = this->board();
    auto record = recordOf<TestFixture::V>("B[DD];");
    this->show(*record);
    this->cursor.onClick = nullptr;
    this->cursor.onMouseUp = nullptr;
    EXPECT_TRUE(b.DoGesture({205, 187}));
    EXPECT_EQ(b.CurX, 10);
    EXPECT_EQ(b.CurY, 9);
    this->expectCursorAt(200, 180);
    // The button's own hooks are bound again: tapping it plays.
    EXPECT_TRUE(this->cursor.onClick);
    EXPECT_TRUE(this->cursor.onMouseUp);
    EXPECT_TRUE(this->cursor.onMouseDown);
    EXPECT_TRUE(this->sent.empty());
    EXPECT_EQ(record->GetTotalSteps(), 1);

    EXPECT_FALSE(b.DoGesture({395, 80}));
    EXPECT_EQ(b.CurX, 10);

    // Counting takes taps only as the point they name.
    b.SetBoardType(TAliasBoardType::taBTCalc);
    EXPECT_TRUE(b.DoGesture({60, 60}));
    EXPECT_EQ(b.CurX, 3);
    this->expectCursorAt(200, 180);
}

struct DragCase {
    const char* name;
    TDrawingType kind;
    Kind preview;
};

TYPED_TEST(Input, DraggingWithAShapeToolStoresPressAndLastDragPoint)
{
    const DragCase cases[] = {
        {"line", TDrawingType::tdLine, Kind::DrawLine},
        {"circle", TDrawingType::tdCircle, Kind::DrawEllipse},
        {"rectangle", TDrawingType::tdRectangle, Kind::DrawRect},
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto& b = this->board();
        auto record = recordOf<TestFixture::V>("B[DD];");
        this->show(*record);
        b.NowIsDrawing = true;
        b.DrawingType = c.kind;
        // The press point is where the pointer was last seen before the press.
        this->move(100, 100);
        this->press(130, 130);
        this->move(200, 160);
        // The preview follows the drag in translucent blue.
        const auto preview = this->h.lastRedraw(c.preview);
        ASSERT_EQ(preview.size(), 1u);
        EXPECT_EQ(preview[0].stroke.colour, 0xFF0000FFu);
        EXPECT_FLOAT_EQ(preview[0].opacity, 0.8f);
        this->release(212, 158);
        EXPECT_FALSE(b.MouseIsDown);
        ASSERT_EQ(record->CurrentStep->DrawingData.size(), 1u);
        EXPECT_EQ(record->CurrentStep->DrawingData[0].DrawMethod, c.kind);
        EXPECT_EQ(record->CurrentStep->DrawingData[0].Data, (std::vector<TRealPoint>{{0.25f, 0.25f}, {0.5f, 0.4f}}));
        EXPECT_EQ(this->sent, (std::vector<std::string>{"changed"}));
        EXPECT_EQ(b.MousePos, "L8");
    }
}

TYPED_TEST(Input, FreeHandStrokesThinTheirSamplesAndNeedFourPoints)
{
    auto& b = this->board();
    auto record = recordOf<TestFixture::V>("B[DD];");
    this->show(*record);
    b.NowIsDrawing = true;
    b.DrawingType = TDrawingType::tdFree;
    this->move(100, 100);
    this->press(100, 100);
    for (float x : {103.0f, 105.0f, 108.0f, 111.0f})
        this->move(x, 104);
    EXPECT_EQ(b.FSegment, (std::vector<TRealPoint>{{103 / 400.0f, 104 / 400.0f}}));
    EXPECT_EQ(b.rememberPos, (TRealPoint{111, 104}));
    this->release(111, 104);
    // Too short to store: the point waits for the next stroke, and the host still hears of the tool.
    EXPECT_TRUE(record->CurrentStep->DrawingData.empty());
    EXPECT_EQ(b.FSegment.size(), 1u);
    EXPECT_EQ(this->sent, (std::vector<std::string>{"changed"}));

    this->press(111, 104);
    for (float x : {131.0f, 161.0f, 191.0f})
        this->move(x, 121);
    this->release(195, 121);
    ASSERT_EQ(record->CurrentStep->DrawingData.size(), 1u);
    const auto& stroke = record->CurrentStep->DrawingData[0];
    EXPECT_EQ(stroke.DrawMethod, TDrawingType::tdFree);
    ASSERT_EQ(stroke.Data.size(), 5u);
    EXPECT_EQ(stroke.Data.front(), (TRealPoint{103 / 400.0f, 104 / 400.0f}));
    EXPECT_EQ(stroke.Data.back(), (TRealPoint{191 / 400.0f, 121 / 400.0f}));
    EXPECT_TRUE(b.FSegment.empty());
}

TYPED_TEST(Input, MarkToolsAddLettersAndShapesAtTheReleasePoint)
{
    auto& b = this->board();
    auto record = recordOf<TestFixture::V>("B[DD];W[QQ];");
    record->CurrentStep->GraphStr = "cCC0DD";
    this->show(*record);
    b.addGraphAlpha = true;
    this->click(100, 100);
    EXPECT_EQ(record->CurrentStep->GraphStr, "cCC0DDdEE");
    // A point that carries a mark keeps it.
    this->click(60, 60);
    EXPECT_EQ(record->CurrentStep->GraphStr, "cCC0DDdEE");

    b.addGraphAlpha = false;
    b.addgraphShape = true;
    const std::pair<TShapeClick, const char*> shapes[] = {
        {TShapeClick::tSCircle, "0FF"}, {TShapeClick::tSTrigle, "1GG"}, {TShapeClick::tSCross, "2HH"},
        {TShapeClick::tSItalCross, "3JJ"}, {TShapeClick::tSRectangle, "4KK"}, {TShapeClick::tSStar, "5LL"}};
    float at = 120;
    for (const auto& [shape, entry] : shapes) {
        b.CurrentShape = shape;
        this->click(at, at);
        EXPECT_TRUE(record->CurrentStep->GraphStr.ends_with(entry)) << entry;
        at += 20;
    }
    const std::string marks = record->CurrentStep->GraphStr;
    b.CurrentShape = TShapeClick::tSNothing;
    this->click(300, 300);
    EXPECT_EQ(record->CurrentStep->GraphStr, marks);
    EXPECT_EQ(this->sent, std::vector<std::string>(9, "changed"));

    // The drawing tool comes first.
    b.NowIsDrawing = true;
    b.DrawingType = TDrawingType::tdLine;
    this->click(300, 300);
    EXPECT_EQ(record->CurrentStep->GraphStr, marks);
    EXPECT_EQ(record->CurrentStep->DrawingData.size(), 1u);
    b.NowIsDrawing = false;

    // On the setup position the marks go to the setup node.
    b.addgraphShape = false;
    b.addGraphAlpha = true;
    record->isOnInit = true;
    this->click(20, 20);
    EXPECT_EQ(record->InitStep()->GraphStr, "aAA");
}

TEST(NextGraphLetter, FollowsTheLastLetterWritten)
{
    using Board = boardview::BoardCore<Variant::Play>;
    const std::pair<const char*, char> cases[] = {
        {"", 'a'}, {"   ", 'a'}, {"0DD1EE", 'a'}, {"cDD", 'd'}, {"bDD0EE4FF", 'c'},
        {"eDDbEE", 'c'}, {"zDD", 'a'}, {" yDD ", 'z'}, {"cDDa", 'b'},
    };
    for (const auto& [marks, letter] : cases)
        EXPECT_EQ(Board::NextGraphLetter(marks), letter) << marks;
}

TYPED_TEST(Input, OtherButtonsAskToDeleteTheMarkUnderThePointer)
{
    auto& b = this->board();
    auto record = recordOf<TestFixture::V>("B[DD];W[QQ];");
    record->CurrentStep->GraphStr = "aDD1qq";
    this->show(*record);
    // The host deletes the mark when asked and shows the marks anew, from its handler.
    b.OnSendOut = [&](std::string& msg) {
        this->sent.push_back(msg);
        if (msg.starts_with("deletegraph ")) {
            b.DeleteGraphOnCor(msg.substr(12));
            b.DrawGraph_Ex();
        }
    };
    this->move(100, 100);
    this->release(100, 100, MouseButton::Right);
    EXPECT_TRUE(this->sent.empty());
    this->move(320, 320);
    this->release(320, 320, MouseButton::Right);
    EXPECT_EQ(this->sent, (std::vector<std::string>{"deletegraph QQ"}));
    EXPECT_EQ(record->CurrentStep->GraphStr, "aDD");
    EXPECT_TRUE(this->h.lastRedraw(Kind::FillPath).empty());

    // Clicks stay locked after a deletion.
    EXPECT_FALSE(b.CanClick);
    this->move(80, 80);
    this->release(80, 80, MouseButton::Right);
    EXPECT_EQ(this->sent.size(), 1u);
    if constexpr (TestFixture::V == Variant::Play) {
        // The play board opens them again after 500 ms, once.
        FakeTimer& lock = *this->h.controls.timers.at(0);
        EXPECT_EQ(lock.interval(), 500);
        EXPECT_TRUE(lock.enabled());
        lock.fire();
        EXPECT_TRUE(b.CanClick);
        EXPECT_FALSE(lock.enabled());
    } else {
        EXPECT_FALSE(b.CanClick);
        b.CanClick = true;
    }
    this->release(80, 80, MouseButton::Right);
    EXPECT_EQ(this->sent.back(), "deletegraph DD");

    // "allgraph" empties the marks; a point without a mark or a text that is no point changes nothing.
    record->CurrentStep->GraphStr = "aDD1EE";
    b.DeleteGraphOnCor("QQ");
    b.DeleteGraphOnCor("Q");
    b.DeleteGraphOnCor("   ");
    EXPECT_EQ(record->CurrentStep->GraphStr, "aDD1EE");
    b.DeleteGraphOnCor("allgraph");
    EXPECT_EQ(record->CurrentStep->GraphStr, "");
}

TYPED_TEST(Input, ALockedBoardStillFollowsThePointer)
{
    auto& b = this->board();
    auto record = recordOf<TestFixture::V>("B[DD];");
    this->show(*record);
    b.addGraphAlpha = true;
    b.CanClick = false;
    this->move(100, 100);
    this->press(100, 100);
    EXPECT_FALSE(b.MouseIsDown);
    this->release(100, 100);
    EXPECT_TRUE(this->sent.empty());
    EXPECT_EQ(record->CurrentStep->GraphStr, "");
    this->move(140, 100);
    EXPECT_EQ(b.CurX, 7);
    EXPECT_TRUE(b.DoGesture({160, 100}));
    EXPECT_EQ(b.CurX, 8);
}

TYPED_TEST(Input, CountingReleasesAskForGroups)
{
    auto& b = this->board();
    auto record = recordOf<TestFixture::V>("B[DD];");
    this->show(*record);
    b.SetBoardType(TAliasBoardType::taBTCalc);
    this->click(81, 80);
    this->click(101, 80);
    this->release(395, 80);
    EXPECT_EQ(this->sent, (std::vector<std::string>{"STONE DD", "UNDOR ED"}));
    EXPECT_EQ(b.CurX, 5);
}

TYPED_TEST(Input, ShiftClicksEnterARecordedMoveOrAddSetupStones)
{
    auto& b = this->board();
    // Without a record, or without a point under the pointer, nothing happens.
    b.MouseClick(1);
    auto record = recordOf<TestFixture::V>("B[DD];W[QQ];");
    this->show(*record);
    b.GotoStep(-4);
    this->sent.clear();
    b.MouseClick(1);
    EXPECT_TRUE(this->sent.empty());

    // The recorded next move is entered: the replay's "1", then one more.
    this->move(320, 320);
    b.MouseClick(2);
    EXPECT_EQ(this->sent, (std::vector<std::string>{"1", "1"}));
    EXPECT_EQ(record->GetCurrentStep()->x, 16);
    EXPECT_EQ(record->CurrentStep->ShapeStr, "");

    // On the first move of a line an empty point takes a setup stone of the current move's colour.
    b.GotoStep(-4);
    this->move(60, 300);
    b.MouseClick(3);
    EXPECT_EQ(record->CurrentStep->ShapeStr, "BCP");
    EXPECT_EQ(stoneAt(b, "CP"), 1);
    // Not on an occupied point, nor further down the line.
    this->move(80, 80);
    b.MouseClick(2);
    b.GotoStep(-5);
    this->move(100, 100);
    b.MouseClick(2);
    EXPECT_EQ(record->CurrentStep->ShapeStr, "");
    EXPECT_EQ(record->CurrentStep->preNode()->ShapeStr, "BCP");
}

}  // namespace
}  // namespace boardtest
