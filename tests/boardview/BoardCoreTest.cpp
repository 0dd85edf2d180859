#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "records/MoveText.h"
#include "tests/boardview/BoardHarness.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TempDir.h"

namespace boardtest {
namespace {

using boardview::BoardLayer;
using platform::gui::RectF;
using records::TAliasBoardType;

// A square of the given side with its corner at (left, top).
void expectRect(const RectF& actual, double left, double top, double side)
{
    EXPECT_NEAR(actual.left, left, 1e-3);
    EXPECT_NEAR(actual.top, top, 1e-3);
    EXPECT_NEAR(actual.width(), side, 1e-3);
    EXPECT_NEAR(actual.height(), side, 1e-3);
}

template <typename Tag>
class EitherVariant : public BoardTest<Tag> {};

TYPED_TEST_SUITE(EitherVariant, BothVariants, VariantNames);

TYPED_TEST(EitherVariant, StartsAsA19LineBoardWithCoordinates)
{
    auto& b = this->board();
    EXPECT_EQ(b.BoardSize(), 19);
    EXPECT_TRUE(b.ShowCor());
    EXPECT_EQ(b.QiziType(), "3");
    EXPECT_EQ(b.BoardImgType(), 1);
    EXPECT_EQ(b.CurX, -1);
    EXPECT_EQ(b.CurY, -1);
    EXPECT_TRUE(b.CanClick);
    EXPECT_TRUE(b.NowShowMoveIndicator);
    EXPECT_TRUE(b.isshowIndicator);
    EXPECT_EQ(b.OriBoardType, TAliasBoardType::taBTNothing);
    EXPECT_EQ(b.CountStart, 0);
    EXPECT_TRUE(b.AllImages.empty());
    EXPECT_EQ(b.selfBoard->BoardSize(), 19);
    EXPECT_EQ(b.NewNumericBoard->BoardSize, 19);
    EXPECT_FLOAT_EQ(b.stepSize, 20);
    EXPECT_EQ(b.oldWidth, 400);
    EXPECT_EQ(b.composedPicture(), nullptr);
    EXPECT_EQ(b.FPrjPath, testsupport::assetFolder());
    EXPECT_TRUE(this->messages.messages().empty());
    // One 500 ms timer, disabled: the automatic reply of a problem or the click lock of the play board.
    ASSERT_EQ(this->h.controls.timers.size(), 1u);
    EXPECT_EQ(this->h.controls.timers[0]->interval(), 500);
    EXPECT_FALSE(this->h.controls.timers[0]->enabled());
}

TYPED_TEST(EitherVariant, CaptureCountersReportChangesOnly)
{
    auto& b = this->board();
    b.SetBlackDead(5);  // nobody listens yet
    this->listen();
    b.SetBlackDead(5);
    b.SetBlackDead(7);
    b.SetWhiteDead(2);
    b.SetWhiteDead(2);
    EXPECT_EQ(this->sent, (std::vector<std::string>{"BLACKD 7", "WHITED 2"}));
    EXPECT_EQ(b.BlackDead(), 7);
}

TYPED_TEST(EitherVariant, BoardSizesOutsideOneToTwentyOneAreIgnored)
{
    auto& b = this->board();
    b.DrawOutThings("B[DD];");
    for (int size : {0, -1, 22, 100000}) {
        b.SetBoardsize(size);
        EXPECT_EQ(b.BoardSize(), 19) << size;
        EXPECT_EQ(b.selfBoard->BoardSize(), 19) << size;
    }
    EXPECT_EQ(stoneAt(b, "DD"), 1);
    for (int size : {1, 21, 13}) {
        b.SetBoardsize(size);
        EXPECT_EQ(b.BoardSize(), size);
        EXPECT_EQ(b.selfBoard->BoardSize(), size);
        EXPECT_EQ(b.NewNumericBoard->Board.size(), static_cast<std::size_t>(size));
        EXPECT_EQ(b.Board_For_Draw.size(), static_cast<std::size_t>(size));
    }
    EXPECT_FLOAT_EQ(b.stepSize, 400.0f / 14);
    EXPECT_TRUE(this->messages.messages().empty());
}

TYPED_TEST(EitherVariant, WriteCountNumbersFromTheCurrentMove)
{
    auto& b = this->board();
    b.SetWriteCount(true);  // without a record nothing is numbered
    b.SetWriteCount(false);
    auto record = recordOf<TestFixture::V>("B[DD];W[PQ];B[QD];");
    b.pu = record.get();
    b.GotoStep(0);
    b.SetWriteCount(true);
    EXPECT_EQ(testsupport::textsOf(this->h.lastRedraw()), (std::vector<std::string>{"1", "3", "2"}));
    b.CountStart = 1;
    b.ShowIndicator(true);
    EXPECT_EQ(testsupport::textsOf(this->h.lastRedraw()), (std::vector<std::string>{"2", "1"}));
    // Switched off, the grid is emptied by the next redraw.
    b.SetWriteCount(false);
    EXPECT_TRUE(testsupport::textsOf(this->h.lastRedraw()).empty());
    EXPECT_EQ(b.NewNumericBoard->Board[3][3], 0);
}

TYPED_TEST(EitherVariant, BoardTypeRedrawsBeforeEnteringCounting)
{
    auto& b = this->board();
    boardtest::FakeControl area;
    area.setName("area_0_1");
    b.AllAreas.push_back({"area_0_1", &area});
    b.SetBoardType(TAliasBoardType::taBTLocal);
    b.ShowIndicator(false);
    b.SetBoardType(TAliasBoardType::taBTLocal);
    EXPECT_FALSE(b.isshowIndicator);

    area.setVisible(true);
    const int before = this->h.controls.repaints;
    b.SetBoardType(TAliasBoardType::taBTCalc);
    EXPECT_EQ(b.OriBoardType, TAliasBoardType::taBTLocal);
    EXPECT_EQ(this->h.controls.repaints, before + 1);
    EXPECT_TRUE(area.isVisible());
    b.SetBoardType(TAliasBoardType::taBTLocal);
    EXPECT_TRUE(b.isshowIndicator);
    EXPECT_FALSE(area.isVisible());
}

TYPED_TEST(EitherVariant, QiziTypeTakesStoneStyleAndBoardPicture)
{
    auto& b = this->board();
    EXPECT_THROW(b.SetQiziType("7"), records::ConversionError);
    EXPECT_EQ(b.QiziType(), "7");
    EXPECT_EQ(b.BoardImgType(), 1);
    b.SetQiziAndBoardtype("21");
    EXPECT_EQ(b.QiziType(), "2");
    EXPECT_EQ(b.BoardImgType(), 1);
    // Picture 2 is not installed: the background keeps what it had and the failure is told once.
    b.SelfDraw();
    const QImage before = b.qipanBmp->image().copy();
    this->h.log.clear();
    b.SetQiziType("32");
    b.SelfDraw();
    b.refreshBoard();
    EXPECT_EQ(b.BoardImgType(), 2);
    EXPECT_EQ(this->messages.messages(), (std::vector<std::string>{"Error in InitBoard"}));
    EXPECT_TRUE(testsupport::commandsOf(this->h.log, Kind::DrawLine).empty());
    EXPECT_EQ(b.qipanBmp->image(), before);
    // Back on an installed picture the background is painted and a later failure is told again.
    b.SetQiziType("31");
    EXPECT_FALSE(testsupport::commandsOf(this->h.log, Kind::DrawLine).empty());
    b.SetQiziType("39");
    EXPECT_EQ(this->messages.messages().size(), 2u);
}

TYPED_TEST(EitherVariant, BackgroundFollowsWidthAndHeight)
{
    auto& b = this->board();
    b.SelfDraw();
    EXPECT_EQ(b.qipanBmp->width(), 400);
    this->h.resize(400, 300);
    EXPECT_EQ(b.qipanBmp->height(), 300);
    EXPECT_EQ(b.composedPicture()->height(), 300);
    EXPECT_FLOAT_EQ(b.stepSize, 15);
    EXPECT_FLOAT_EQ(b.realwidth, 300);
    const auto lines = testsupport::commandsOf(this->h.log, Kind::DrawLine);
    ASSERT_GE(lines.size(), 19u);
    EXPECT_EQ(lines[lines.size() - 19].from.x, 15);
    // A redraw at the same size paints the background only once.
    const std::size_t painted = testsupport::commandsOf(this->h.log, Kind::DrawLine).size();
    b.SelfDraw();
    EXPECT_EQ(testsupport::commandsOf(this->h.log, Kind::DrawLine).size(), painted);
}

TYPED_TEST(EitherVariant, StonesFillTheirCells)
{
    this->h.resize(410, 410);
    auto& b = this->board();
    b.DrawOutThings("B[DD];W[PQ];");
    const auto pictures = this->h.lastRedraw(Kind::DrawBitmap);
    ASSERT_EQ(pictures.size(), 3u);
    EXPECT_EQ(pictures[0].bitmap, b.qipanBmp.get());
    EXPECT_EQ(pictures[1].bitmap, &this->h.black);
    EXPECT_EQ(pictures[2].bitmap, &this->h.white);
    // Cell 20.5: column D spans 71.75 to 92.25; the problem board makes the edges whole.
    if constexpr (TestFixture::V == Variant::Problem)
        EXPECT_EQ(pictures[1].rect, (RectF{72, 72, 92, 92}));
    else
        EXPECT_EQ(pictures[1].rect, (RectF{71.75f, 71.75f, 92.25f, 92.25f}));
    // The stone is dark at its centre on the composed picture.
    EXPECT_LT(qGray(b.composedPicture()->image().pixel(82, 82)), 60);
}

TYPED_TEST(EitherVariant, AMissingStonePictureFailsTheRedrawOnce)
{
    auto& b = this->board();
    b.SetQiBuffer(&this->h.white, nullptr);
    b.DrawOutThings("W[DD];");
    EXPECT_TRUE(this->messages.messages().empty());
    b.DrawOutThings("W[DD];B[PP];");
    b.SelfDraw();
    b.SelfDraw();
    EXPECT_EQ(this->messages.messages(), (std::vector<std::string>{"Error in TvgWQBoard.SelfDraw"}));
    b.SetQiBuffer(&this->h.white, &this->h.black);
    b.SelfDraw();
    b.SetQiBuffer(nullptr, nullptr);
    b.SelfDraw();
    EXPECT_EQ(this->messages.messages().size(), 2u);
}

TYPED_TEST(EitherVariant, PositionCacheRestoresThePositionOfItsText)
{
    auto& b = this->board();
    b.DrawOutThings("B[DD];");
    ASSERT_EQ(b.AllImages.size(), 1u);
    EXPECT_EQ(b.AllImages[0]->puStr, "B[DD];");
    b.DrawOutThings("B[PP];W[QQ];");
    EXPECT_EQ(b.AllImages.size(), 1u);
    EXPECT_EQ(b.FindMemImage("B[PP];W[QQ];"), nullptr);
    // Shown again, the first text brings back its own position, not the one before it.
    b.DrawOutThings("B[DD];");
    EXPECT_EQ(stoneAt(b, "DD"), 1);
    EXPECT_EQ(stoneAt(b, "PP"), 0);
    EXPECT_EQ(stoneAt(b, "QQ"), 0);
    EXPECT_EQ(b.Board_For_Draw[14][14], 1);
    EXPECT_EQ(b.AllImages.size(), 1u);
}

TYPED_TEST(EitherVariant, DrawOutThingsPlaysOnlyWhatIsNew)
{
    auto& b = this->board();
    this->listen();
    b.DrawOutThings("B[DD];");
    // A stone put on the model by other means stays when the shown text only continues.
    b.selfBoard->inStep(16, 16, 2, 1);
    b.DrawOutThings("B[DD];W[PP];");
    EXPECT_EQ(b.OldPuStr, "B[DD];W[PP];");
    EXPECT_EQ(b.selfBoard->stoneAt(16, 16), 2);
    EXPECT_EQ(stoneAt(b, "PP"), 2);
    EXPECT_EQ(b.selfBoard->CurrentColor, 1);

    // The same text again draws only the playback marks onto the picture.
    b.currentGs = " 0DD ";
    this->h.log.clear();
    b.DrawOutThings("B[DD];W[PP];");
    ASSERT_EQ(this->h.log.size(), 1u);
    EXPECT_EQ(this->h.log[0].kind, Kind::FillEllipse);
    EXPECT_EQ(this->h.log[0].fill.colour, 0xFFFFFFFFu);

    // Another text is played from an empty board; the empty text clears the board.
    b.DrawOutThings("W[CC];");
    EXPECT_EQ(stoneAt(b, "DD"), 0);
    EXPECT_EQ(stoneAt(b, "CC"), 2);
    b.DrawOutThings("  ");
    EXPECT_EQ(stoneAt(b, "CC"), 0);
    EXPECT_EQ(b.Board_For_Draw[2][2], 2);
    EXPECT_EQ(b.OldPuStr, "");
    EXPECT_TRUE(this->sent.empty());
}

TYPED_TEST(EitherVariant, DrawOutThingsNumbersTheBracedMovesForOneRedraw)
{
    auto& b = this->board();
    b.CountStart = 4;
    b.DrawOutThings("B[DD]<C first/C>;{W[PP];B[QQ];}");
    EXPECT_EQ(b.OldPuStr, "B[DD];W[PP];B[QQ];");
    EXPECT_EQ(testsupport::textsOf(this->h.lastRedraw()), (std::vector<std::string>{"1", "2"}));
    EXPECT_FALSE(b.WriteCount());
    EXPECT_EQ(b.CountStart, 4);
    // A brace that does not stand between two step items leaves everything as it is.
    b.DrawOutThings("B[DDBEE];{W[PP];}");
    EXPECT_EQ(b.OldPuStr, "B[DD];W[PP];B[QQ];");
    // Braces around the whole text number all of it.
    b.DrawOutThings("{B[CC];W[CD];}");
    EXPECT_EQ(b.OldPuStr, "B[CC];W[CD];");
    EXPECT_EQ(testsupport::textsOf(this->h.lastRedraw()), (std::vector<std::string>{"1", "2"}));
}

TYPED_TEST(EitherVariant, AFailingContinuationIsReported)
{
    auto& b = this->board();
    b.DrawOutThings("B[DD];");
    b.DrawOutThings("B[DD];W[EE];B[Zx];W[FF];");
    EXPECT_EQ(this->messages.messages(), (std::vector<std::string>{"error form the putstep on i is :2"}));
    EXPECT_EQ(stoneAt(b, "EE"), 2);
    EXPECT_EQ(stoneAt(b, "FF"), 0);
    // A failure while a whole text is played goes to the caller.
    EXPECT_THROW(b.DrawOutThings("B[Zx];"), records::ConversionError);
    EXPECT_FALSE(b.WriteCount());
}

TYPED_TEST(EitherVariant, MarksOfTheCurrentMoveAndItsDrawings)
{
    auto& b = this->board();
    auto record = recordOf<TestFixture::V>("B[DD];W[PQ];");
    record->CurrentStep->GraphStr = "1DD0PQaCC";
    record->CurrentStep->DrawingData = {{records::TDrawingType::tdLine, {{0.1f, 0.1f}, {0.5f, 0.5f}}}};
    record->InitDrawing() = {{records::TDrawingType::tdRectangle, {{0.1f, 0.1f}, {0.2f, 0.2f}}}};
    b.pu = record.get();
    b.GotoStep(0);
    const auto paths = this->h.lastRedraw(Kind::FillPath);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0].fill.colour, 0xFFFFFFFFu);  // a triangle on a black stone
    const auto discs = this->h.lastRedraw(Kind::FillEllipse);
    ASSERT_EQ(discs.size(), 1u);
    EXPECT_EQ(discs[0].fill.colour, 0xFF000000u);  // a disc on a white stone
    const auto lines = this->h.lastRedraw(Kind::DrawLine);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].stroke.colour, 0xFF000000u);
    EXPECT_EQ(lines[0].to, (platform::gui::PointF{200, 200}));
    const auto letters = this->h.lastRedraw(Kind::FillText);
    ASSERT_EQ(letters.size(), 1u);
    EXPECT_FLOAT_EQ(letters[0].font.size, TestFixture::V == Variant::Problem ? 20.0f : 15.0f);

    // On the setup position the setup drawings are drawn, in blue.
    record->isOnInit = true;
    b.SelfDraw();
    const auto rects = this->h.lastRedraw(Kind::DrawRect);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].stroke.colour, 0xFF0000FFu);
    EXPECT_TRUE(this->h.lastRedraw(Kind::DrawLine).empty());
}

TYPED_TEST(EitherVariant, PlaybackMarksComeFromTheBoard)
{
    auto& b = this->board();
    auto record = recordOf<TestFixture::V>("B[DD];");
    record->CurrentStep->GraphStr = "1DD";
    b.pu = record.get();
    b.isPlaying = true;
    b.currentGs = "4QQ";
    b.DrawOutThings("B[DD];W[PQ];");
    EXPECT_EQ(b.LastStepX, records::CorStrToNum('P'));
    EXPECT_EQ(b.LastStepY, records::CorStrToNum('Q'));
    EXPECT_TRUE(this->h.lastRedraw(Kind::FillPath).empty());
    EXPECT_EQ(this->h.lastRedraw(Kind::FillRect).size(), 1u);
}

TYPED_TEST(EitherVariant, PendingDrawingIsBlueOnWholePixels)
{
    auto& b = this->board();
    auto record = recordOf<TestFixture::V>("B[DD];");
    b.pu = record.get();
    b.NowIsDrawing = true;
    b.DrawingType = records::TDrawingType::tdLine;
    b.MouseDownPos = {0.1f, 0.1f};
    b.MouseRealPos = {0.30078125f, 0.2f};
    b.SelfDraw();
    const auto lines = this->h.lastRedraw(Kind::DrawLine);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].stroke.colour, 0xFF0000FFu);
    EXPECT_EQ(lines[0].to, (platform::gui::PointF{120, 80}));
    EXPECT_FLOAT_EQ(lines[0].opacity, 0.8f);
    b.DrawingType = records::TDrawingType::tdFree;
    b.FSegment = {{0.1f, 0.1f}, {0.2f, 0.1f}};
    b.SelfDraw();
    EXPECT_EQ(this->h.lastRedraw(Kind::DrawPath).size(), 1u);
}

TYPED_TEST(EitherVariant, RulesMessagesCountCapturesAndAnswerRepetitions)
{
    auto& b = this->board();
    this->listen();
    std::string capture = "22 W 3";
    b.HandleRulesMessage(capture);
    std::string none = "22 B 0";
    b.HandleRulesMessage(none);
    EXPECT_EQ(capture, "");
    EXPECT_EQ(b.WhiteDead(), 3);
    EXPECT_EQ(this->sent, (std::vector<std::string>{"WHITED 3"}));

    b.AddPosition(std::string(361, '2'));
    b.AddPosition(std::string(361, '0'));
    std::string question = "6";
    b.HandleRulesMessage(question);
    EXPECT_EQ(question, "OK 2");
    b.DrawOutThings("B[DD];");
    question = "6";
    b.HandleRulesMessage(question);
    EXPECT_EQ(question, "");
    std::string other = "5";
    b.HandleRulesMessage(other);
    EXPECT_EQ(other, "5");
}

TYPED_TEST(EitherVariant, GotoStepReplaysAndReports)
{
    auto& b = this->board();
    this->listen();
    // A white stone in atari at EE: the last move captures it.
    auto record = recordOf<TestFixture::V>("W[EE];B[ED];W[AA];B[DE];W[AB];B[FE];W[AC];B[EF];");
    b.pu = record.get();
    b.GotoStep(-4);
    EXPECT_EQ(stoneAt(b, "EE"), 2);
    b.GotoStep(-5);
    EXPECT_EQ(stoneAt(b, "EE"), 0);
    EXPECT_EQ(stoneAt(b, "EF"), 1);
    EXPECT_EQ(b.WhiteDead(), 1);
    EXPECT_EQ(b.selfBoard->CurrentColor, 2);
    b.GotoStep(-3);
    EXPECT_EQ(this->sent, (std::vector<std::string>{"1", "WHITED 1", "1", "WHITED 1", "1", "99"}));
}

TYPED_TEST(EitherVariant, LoadFromStringLoadsTheRecordAndGoesToTheEnd)
{
    auto& b = this->board();
    Record<TestFixture::V> record;
    b.pu = &record;
    b.LoadFromString("   ");
    EXPECT_TRUE(record.isOnInit);
    b.LoadFromString("B[DD];W[QQ];B[QD];\r\n");
    ASSERT_NE(record.GetCurrentStep(), nullptr);
    EXPECT_EQ(record.GetCurrentStep()->x, 16);
    EXPECT_EQ(stoneAt(b, "DD"), 1);
    EXPECT_EQ(stoneAt(b, "QQ"), 2);
    EXPECT_EQ(stoneAt(b, "QD"), 1);
}

TYPED_TEST(EitherVariant, PlayStepStrPlaysMovesAddedStonesAndPasses)
{
    auto& b = this->board();
    b.PlayStepStr("B[DDWEEBFF]");
    EXPECT_EQ(stoneAt(b, "DD"), 1);
    EXPECT_EQ(stoneAt(b, "EE"), 2);
    EXPECT_EQ(stoneAt(b, "FF"), 1);
    EXPECT_EQ(b.selfBoard->CurrentColor, 2);
    b.PlayStepStr("W[WW]");
    EXPECT_EQ(b.selfBoard->CurrentColor, 1);
    b.PlayStepStr("B[VV]");  // the legacy marker on a 19-line board
    b.PlayStepStr("W[XX]");
    b.PlayStepStr("B[");
    b.PlayStepStr("");
    EXPECT_EQ(b.GetPositionStr().find_first_not_of("0"), b.GetPositionStr().find('1'));
    b.SetBoardsize(21);
    b.PlayStepStr("B[VV]");  // column V of a 21-line board
    EXPECT_EQ(b.selfBoard->stoneAt(20, 20), 1);
}

TYPED_TEST(EitherVariant, LastMoveMarkerFollowsTheCurrentMove)
{
    auto& b = this->board();
    FakeControl marker;
    b.SetActiveIndicator(&marker, 3, 3);
    EXPECT_FALSE(marker.isVisible());
    b.SelfDraw();
    EXPECT_FALSE(marker.isVisible());
    auto record = recordOf<TestFixture::V>("B[DD];W[PQ];");
    b.pu = record.get();
    b.GotoStep(0);
    EXPECT_TRUE(marker.isVisible());
    EXPECT_GT(marker.front, 0);
    // cell 20, the point (15, 16) at (300, 320)
    if constexpr (TestFixture::V == Variant::Problem)
        expectRect(marker.bounds(), 300 - 20 / 3.0, 320 - 8 * 20 / 21.0, 20 / 3.0);
    else
        expectRect(marker.bounds(), 290, 310, 20 / 3.0);
    b.ShowIndicator(false);
    EXPECT_FALSE(marker.isVisible());
    b.ShowIndicator(true);
    // A pass has no point to mark.
    record->AddToLast("B[WW]");
    b.GotoStep(-5);
    EXPECT_FALSE(marker.isVisible());
    // Without a marker button there is nothing to place and nothing to report.
    b.SetActiveIndicator(nullptr, 0, 0);
    b.GotoStep(-4);
    EXPECT_TRUE(this->messages.messages().empty());
}

TYPED_TEST(EitherVariant, CursorButtonIsPlacedAndHooked)
{
    auto& b = this->board();
    FakeControl cursor;
    b.SetIndicator(&cursor, 4, 4);
    ASSERT_EQ(this->h.controls.adopted.size(), 1u);
    EXPECT_TRUE(cursor.onClick);
    EXPECT_TRUE(cursor.onMouseDown);
    EXPECT_TRUE(cursor.onMouseUp);
    EXPECT_EQ(b.indicatorCount, 1);
    const double side = 20 / 1.5;
    if constexpr (TestFixture::V == Variant::Problem)
        expectRect(cursor.bounds(), 80 - 20 / 3.0, 80 - 20 / 3.0, side);
    else
        expectRect(cursor.bounds(), 70, 70, side);
    // A known cursor point wins over the one given.
    b.CurX = 10;
    b.CurY = 10;
    b.SetIndicator(&cursor, 4, 4);
    EXPECT_FLOAT_EQ(cursor.bounds().left, TestFixture::V == Variant::Problem ? 200 - 20 / 3.0f : 190.0f);
    // Hooks bound by the view go with it; the button stays.
    this->h.board.reset();
    EXPECT_FALSE(cursor.onClick);
    EXPECT_FALSE(cursor.onMouseUp);
}

TYPED_TEST(EitherVariant, ShiftClicksOnTheCursorAddSetupStonesOrRefuse)
{
    using platform::gui::ssCtrl;
    using platform::gui::ssLeft;
    using platform::gui::ssShift;
    auto& b = this->board();
    this->listen();
    auto record = recordOf<TestFixture::V>("B[DD];");
    b.pu = record.get();
    b.GotoStep(0);
    this->sent.clear();

    b.IndicatorMouseDown(platform::gui::MouseButton::Left, ssShift | ssLeft, {});
    EXPECT_TRUE(b.NowShiftClicked);
    b.IndicatorMouseDown(platform::gui::MouseButton::Left, ssShift | ssLeft | platform::gui::ssAlt, {});
    EXPECT_FALSE(b.NowShiftClicked);

    b.MousePos = "Q16";
    b.IndicatorMouseUp(platform::gui::MouseButton::Left, ssCtrl, {});
    EXPECT_TRUE(b.NowShiftClicked);
    EXPECT_EQ(stoneAt(b, "QQ"), 2);
    EXPECT_EQ(record->CurrentStep->ShapeStr, "WQQ");
    b.IndicatorMouseUp(platform::gui::MouseButton::Left, 0, {});
    EXPECT_FALSE(b.NowShiftClicked);

    record->AddToLast("W[PP]");
    b.IndicatorMouseUp(platform::gui::MouseButton::Left, ssShift, {});
    EXPECT_EQ(this->sent, (std::vector<std::string>{"invalidxing"}));
}

// Move numbers in the fonts installed here, measured by their ink: every number up to three digits
// stays on its stone, at every board size and width the practice screens show.
TEST(ProblemBoard, MoveNumbersStayOnTheirStones)
{
    const int sizes[] = {9, 13, 19, 21};
    const float widths[] = {380, 500, 640, 1000};
    // Numbers on the black stone at D4: 122 (three digits), 99 (two).
    const int countStarts[] = {-121, -98};
    for (const bool coordinates : {true, false})
        for (const int size : sizes)
            for (const float width : widths)
                for (const int countStart : countStarts) {
                    SCOPED_TRACE(std::to_string(size) + " lines, " + std::to_string(static_cast<int>(width)) +
                                 " px, number " + std::to_string(1 - countStart) + (coordinates ? "" : ", no coordinates"));
                    Harness<Variant::Problem> h(width, width);
                    auto& b = *h.board;
                    b.SetShowCor(coordinates);
                    b.SetBoardsize(size);
                    auto record = recordOf<Variant::Problem>("B[DD];W[ED];");
                    b.pu = record.get();
                    b.GotoStep(0);
                    b.CountStart = countStart;
                    b.SetWriteCount(true);
                    const QImage& picture = b.composedPicture()->image();
                    const auto g = b.boardGeometry();
                    const double cx = g.point(4);
                    const double cy = g.point(4);
                    // The number's red ink around the point, out to the neighbouring stones' centres.
                    double left = cx, right = cx, farthest = 0;
                    int inked = 0;
                    for (int y = static_cast<int>(cy - g.cell); y <= static_cast<int>(cy + g.cell); ++y)
                        for (int x = static_cast<int>(cx - g.cell); x <= static_cast<int>(cx + g.cell); ++x) {
                            const QColor c = picture.pixelColor(x, y);
                            if (c.red() < 150 || c.green() > 110 || c.blue() > 110)
                                continue;
                            ++inked;
                            left = std::min(left, x + 0.0);
                            right = std::max(right, x + 1.0);
                            farthest = std::max(farthest, std::hypot(x + 0.5 - cx, y + 0.5 - cy));
                        }
                    ASSERT_GT(inked, 0);
                    EXPECT_LE(farthest, g.cell / 2) << "ink " << left << " to " << right << " on a cell of " << g.cell;
                    // And large enough to read.
                    EXPECT_GE(right - left, g.cell * (countStart == -121 ? 0.5 : 0.35));
                }
}

TEST(ProblemBoard, SizeChangeRebuildsTheModelAndMovesTheCursor)
{
    Harness<Variant::Problem> h;
    auto& b = *h.board;
    FakeControl cursor;
    b.SetIndicator(&cursor, 1, 1);
    b.DrawOutThings("B[DD];");
    b.SetShowCor(true);
    EXPECT_EQ(stoneAt(b, "DD"), 1);
    b.SetShowCor(false);
    EXPECT_EQ(stoneAt(b, "DD"), 0);
    EXPECT_FLOAT_EQ(b.stepSize, 400.0f / 19);
    const double cell = 400.0 / 19;
    expectRect(cursor.bounds(), 8 * cell, 8 * cell, cell / 1.5);
    // Without coordinates stones fill whole cells from the corner.
    b.DrawOutThings("B[AA];");
    const auto pictures = h.lastRedraw(Kind::DrawBitmap);
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_EQ(pictures[1].rect, (RectF{0, 0, 21, 21}));
    EXPECT_TRUE(h.lastRedraw(Kind::FillText).empty());
}

TEST(ProblemBoard, ChosenPointsAreMarkedOnTheGraphLayer)
{
    Harness<Variant::Problem> h;
    auto& b = *h.board;
    auto record = recordOf<Variant::Problem>("B[DD];");
    b.pu = record.get();
    b.CurrentChosePoint = "DDPQZ";
    b.SelfDraw();
    ASSERT_EQ(h.controls.labels.size(), 2u);
    EXPECT_EQ(h.controls.labels[0]->styleLookup(), "chosenLayout");
    EXPECT_EQ(h.controls.labelParents[0], BoardLayer::Graph);
    EXPECT_EQ(h.controls.labels[0]->bounds(), (RectF{70, 70, 90, 90}));
    b.CurrentChosePoint = "QD";
    b.SelfDraw();
    ASSERT_EQ(h.controls.labels.size(), 1u);
    EXPECT_EQ(h.controls.destroyed, 2);
    EXPECT_GT(h.controls.layerOf(BoardLayer::Drawing).front, h.controls.layerOf(BoardLayer::Graph).front);
}

TEST(ProblemBoard, MarkerButtonsOfTheProblemScreens)
{
    Harness<Variant::Problem> h(420, 420);  // cell 21
    auto& b = *h.board;
    FakeControl cursor, second;
    b.SetIndicator_EX(&cursor, 3, 5);
    EXPECT_TRUE(cursor.onClick);
    EXPECT_FALSE(cursor.onMouseUp);
    expectRect(cursor.bounds(), 63 - 7, 105 - 7, 14);
    b.SetActiveIndicator1(&second, 3, 5);
    EXPECT_FALSE(second.isVisible());
    expectRect(second.bounds(), 63 - 7, 105 - 8, 14);
    // Without coordinates the cursor keeps the margin layout.
    b.SetShowCor(false);
    b.SetIndicator_EX(&cursor, 3, 5);
    expectRect(cursor.bounds(), 63 - 7, 105 - 7, 14);
    b.SetActiveIndicator1(&second, 3, 5);
    const double cell = 420.0 / 19;
    expectRect(second.bounds(), 2 * cell - cell / 3, 4 * cell - 8 * cell / 21, 2 * cell / 3);
}

TEST(ProblemBoard, StoneStylesRestyleNamedStoneControls)
{
    Harness<Variant::Problem> h;
    auto& b = *h.board;
    b.DrawOutThings("B[DD];W[EE];");
    h.controls.createOwnedButton("x").setName("blackstone_3_3");
    h.controls.createOwnedButton("x").setName("whitestone_4_4");
    h.controls.createOwnedButton("x").setName("blackstone_5_5");  // no stone there
    b.SetQiziType("11");
    EXPECT_EQ(h.controls.ownedNamed("blackstone_3_3")->styleLookup(), "blackstone");
    EXPECT_EQ(h.controls.ownedNamed("whitestone_4_4")->styleLookup(), "whitestone");
    EXPECT_EQ(h.controls.ownedNamed("blackstone_5_5")->styleLookup(), "x");
    b.SetQiziType("21");
    EXPECT_EQ(h.controls.ownedNamed("blackstone_3_3")->styleLookup(), "blackstone1");
    EXPECT_EQ(h.controls.ownedNamed("whitestone_4_4")->styleLookup(), "whitestone1");
    EXPECT_EQ(b.QiziType(), "2");
}

TEST(ProblemBoard, ACursorWithItsOwnClickKeepsItsHooks)
{
    Harness<Variant::Problem> h;
    FakeControl cursor;
    int clicks = 0;
    cursor.onClick = [&] { ++clicks; };
    h.board->SetIndicator(&cursor, 3, 3);
    EXPECT_FALSE(cursor.onMouseUp);
    cursor.onClick();
    EXPECT_EQ(clicks, 1);
}

TEST(ProblemBoard, TimerRunsThePendingReplyOnce)
{
    Harness<Variant::Problem> h;
    auto& b = *h.board;
    int replies = 0;
    b.OnNextStepProc = [&] { ++replies; };
    h.controls.timers[0]->setEnabled(true);
    h.controls.timers[0]->fire();
    EXPECT_EQ(replies, 1);
    EXPECT_FALSE(h.controls.timers[0]->enabled());
}

TEST(ProblemBoard, TheBoardPictureIsLoadedAtCreation)
{
    testsupport::TempDir empty;
    platform::setProgramFolder(empty.path());
    testsupport::MessageRecorder messages;
    {
        FakeControls controls;
        TestBoard<Variant::Problem> board(controls);
        EXPECT_EQ(board.chessBoardBMP, nullptr);
        EXPECT_EQ(board.BoardSize(), 19);
    }
    platform::setProgramFolder("");
    EXPECT_EQ(messages.messages(), (std::vector<std::string>{"Error in Tvgwqboard.create"}));
    Harness<Variant::Problem> h;
    EXPECT_EQ(h.board->chessBoardBMP->width(), 512);
}

TEST(PlayBoard, ADamagedStonePackageDoesNotStopTheBoard)
{
    testsupport::TempDir folder;
    std::filesystem::create_directories(folder.file("data"));
    const std::uint8_t junk[] = {1, 2, 3};
    platform::writeWholeFile(folder.file("data/stone.dat"), junk);
    platform::setProgramFolder(folder.path());
    testsupport::MessageRecorder messages;
    FakeControls controls;
    TestBoard<Variant::Play> board(controls);
    platform::setProgramFolder("");
    EXPECT_EQ(board.qiziFilePackage, nullptr);
    EXPECT_TRUE(messages.messages().empty());
}

TEST(PlayBoard, CoordinateLabelsAreNamedButtons)
{
    Harness<Variant::Play> h(400, 400);
    auto& b = *h.board;
    for (int k = 1; k <= 13; ++k) {
        h.controls.textStyles.insert(records::CorNumToStr(k));
        h.controls.textStyles.insert(std::to_string(k));
    }
    h.controls.textStyles.erase("12");
    b.SetBoardsize(9);
    EXPECT_EQ(h.controls.owned.size(), 18u);
    FakeControl* column = h.controls.ownedNamed("label_9_0");
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->styleLookup(), "J");
    EXPECT_EQ(column->findStyleResource("showText")->text(), "J");
    const double cell = 40, d = cell / 3;
    expectRect(column->bounds(), 9 * cell - d, -2, cell - d);
    FakeControl* row = h.controls.ownedNamed("label_0_3");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->findStyleResource("showText")->text(), "3");
    expectRect(row->bounds(), -2, 3 * cell - d, cell - d);

    // A new size takes the old labels away; a missing style shows nothing.
    b.SetBoardsize(13);
    EXPECT_EQ(h.controls.owned.size(), 26u);
    EXPECT_EQ(h.controls.ownedNamed("label_0_12")->findStyleResource("showText"), nullptr);
    // The same size makes them anew; coordinates off takes them away.
    b.SetBoardsize(13);
    EXPECT_EQ(h.controls.owned.size(), 26u);
    b.SetShowCor(false);
    EXPECT_TRUE(h.controls.owned.empty());
    EXPECT_FLOAT_EQ(b.stepSize, 400.0f / 14);
}

// The labels stand beside their lines whatever size the view is given, proportional or not.
TEST(PlayBoard, CoordinateLabelsFollowEveryResize)
{
    Harness<Variant::Play> h(640, 640);
    auto& b = *h.board;
    b.SetBoardsize(19);
    const std::pair<float, float> sizes[] = {{800, 640}, {400, 400}, {1000, 1000}, {640, 900}};
    for (const auto& [width, height] : sizes) {
        SCOPED_TRACE(std::to_string(static_cast<int>(width)) + "x" + std::to_string(static_cast<int>(height)));
        h.resize(width, height);
        const auto g = b.boardGeometry();
        for (int k = 1; k <= 19; ++k) {
            FakeControl* column = h.controls.ownedNamed("label_" + std::to_string(k) + "_0");
            FakeControl* row = h.controls.ownedNamed("label_0_" + std::to_string(k));
            ASSERT_NE(column, nullptr);
            ASSERT_NE(row, nullptr);
            EXPECT_NEAR((column->bounds().left + column->bounds().right) / 2, g.point(k), 1) << "column " << k;
            EXPECT_NEAR((row->bounds().top + row->bounds().bottom) / 2, g.point(k), 1) << "row " << k;
            EXPECT_LT(column->bounds().bottom, g.point(1));
            EXPECT_LT(row->bounds().right, g.point(1));
        }
    }
}

// Numbers keep the board's face after a letter mark, which sets the canvas's font for itself.
TEST(PlayBoard, MoveNumbersKeepTheirFaceAfterALetterMark)
{
    Harness<Variant::Play> h;
    auto& b = *h.board;
    auto record = recordOf<Variant::Play>("B[DD];W[QQ];");
    record->CurrentStep->GraphStr = "aQQ";
    b.pu = record.get();
    b.GotoStep(0);
    b.SetWriteCount(true);
    const auto texts = h.lastRedraw(Kind::FillText);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].text, "a");
    EXPECT_EQ(texts[0].font.family, "Times New Roman");
    for (std::size_t i = 1; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i].text);
        EXPECT_EQ(texts[i].font.family, platform::gui::kDefaultFontFamily);
        EXPECT_FALSE(texts[i].font.bold);
    }
}

TEST(PlayBoard, VariationLettersMarkTheNextMoves)
{
    Harness<Variant::Play> h;
    auto& b = *h.board;
    auto record = recordOf<Variant::Play>("B[DD]<V W[EE];/V><V W[WW];/V><V W[FF];/V><V W[FF];/V>;W[EE];");
    record->CurrentStep = record->Content()->CurrentSub()->HeadNode();
    b.pu = record.get();
    b.GotoStep(0);
    EXPECT_EQ(b.CurrentWritedStr, "EEFF");
    const auto letters = h.lastRedraw(Kind::FillText);
    ASSERT_EQ(letters.size(), 2u);
    EXPECT_EQ(letters[0].text, "A");
    EXPECT_EQ(letters[0].rect, (RectF{90, 90, 110, 110}));
    EXPECT_EQ(letters[1].text, "B");
    EXPECT_EQ(letters[1].fill.colour, 0xFF0000FFu);
    EXPECT_FLOAT_EQ(letters[1].font.size, 15);
    EXPECT_EQ(letters[1].vertical, platform::gui::TextAlign::Trailing);
}

TEST(PlayBoard, CountingShowsAreas)
{
    Harness<Variant::Play> h(200, 200);
    auto& b = *h.board;
    b.SetBoardsize(9);
    b.DrawOutThings("B[CA];W[DA];B[CB];W[DB];B[CC];W[DC];B[CD];W[DD];B[CE];W[DE];B[CF];W[DF];B[CG];W[DG];B[CH];W[DH];"
                    "B[CJ];W[DJ];B[AE];");
    b.selfBoard->StartRemove(0, 4);
    b.SetBoardType(TAliasBoardType::taBTCalc);
    b.SelfDraw();
    const auto squares = h.lastRedraw(Kind::FillRect);
    int black = 0, white = 0;
    for (const auto& s : squares) {
        EXPECT_FLOAT_EQ(s.opacity, 0.8f);
        EXPECT_FLOAT_EQ(s.rect.width(), 10);
        black += s.fill.colour == 0xFF000000u;
        white += s.fill.colour == 0xFFFFFFFFu;
    }
    EXPECT_EQ(black, 9 * 2);  // two columns of black area, the dead stone's point among them
    EXPECT_EQ(white, 9 * 5);
    // The dead black stone is drawn again under its mark.
    EXPECT_EQ(h.lastRedraw(Kind::DrawBitmap).size(), 1u + 18 + 1);
}

TEST(PlayBoard, ClickLockTimerOpensClicks)
{
    Harness<Variant::Play> h;
    h.board->CanClick = false;
    h.controls.timers[0]->fire();
    EXPECT_TRUE(h.board->CanClick);
}

}  // namespace
}  // namespace boardtest
