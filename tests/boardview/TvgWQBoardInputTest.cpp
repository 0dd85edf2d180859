// The board widget under real Qt mouse events: sent to the window, they reach whichever widget lies
// under the pointer, so these tests also show which children let the mouse through to the board.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "boardview/TvgWQBoard.h"
#include "platform/core/ProgramFolder.h"
#include "platform/gui/StyleBook.h"
#include "tests/support/QtApplication.h"

namespace {

using platform::gui::Bitmap;
using platform::gui::StyleBook;
using platform::gui::StyledButton;

// A host window holding a board of the variant, side by side pixels (400: cell 20), with the cursor
// and last-move marker buttons of the study screens and a record on its last move.
template <typename Board, typename Record>
struct Host {
    explicit Host(const char* moves, int side = 400)
    {
        StyleBook::install(std::make_shared<StyleBook>(
            StyleBook::fromFile(testsupport::assetFolder() + "style.qss", testsupport::assetFolder())));
        platform::setProgramFolder(testsupport::assetFolder());
        window.resize(side, side);
        board = new Board(&window);
        board->setGeometry(0, 0, side, side);
        board->SetQiBuffer(&white, &black);
        board->SetBoardsize(19);
        cursor = new StyledButton(&window);
        cursor->setStyleLookup("movecursor");
        marker = new StyledButton(&window);
        marker->setStyleLookup("activeindicator");
        board->SetIndicator(cursor, 10, 10);
        board->SetActiveIndicator(marker, 1, 1);
        record.CurrentStep = record.ParseContent(moves);
        record.isOnInit = false;
        board->pu = &record;
        board->OnSendOut = [this](std::string& msg) { sent.push_back(msg); };
        board->GotoStep(0);
        sent.clear();
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    ~Host()
    {
        delete board;
        platform::setProgramFolder("");
        StyleBook::install(nullptr);
    }

    void move(QPoint at) { QTest::mouseMove(window.windowHandle(), at); }
    void click(QPoint at, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers keys = {})
    {
        move(at);
        QTest::mouseClick(window.windowHandle(), button, keys, at);
    }

    Bitmap black = Bitmap::fromFile(testsupport::assetFolder() + "stones/black.png");
    Bitmap white = Bitmap::fromFile(testsupport::assetFolder() + "stones/white.png");
    Record record;
    QWidget window;
    Board* board = nullptr;
    QPointer<StyledButton> cursor;
    QPointer<StyledButton> marker;
    std::vector<std::string> sent;
};

using PlayHost = Host<boardview::forplay::TvgWQBoard, records::forplay::TAliasQipu>;
using ProblemHost = Host<boardview::fordead::TvgWQBoard, records::fordead::TAliasQipu>;

// A mouse event sent straight to a widget.
void sendMouse(QWidget& widget, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent event(type, at, widget.mapToGlobal(at), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &event);
}

TEST(BoardInputEvents, TheBoardFollowsThePointerWithTheCursor)
{
    PlayHost host("B[DD];W[QQ];");
    EXPECT_TRUE(host.board->hasMouseTracking());
    host.move({101, 99});
    EXPECT_EQ(host.board->MousePos, "E5");
    EXPECT_EQ(host.cursor->parentWidget(), host.board);
    EXPECT_EQ(host.cursor->geometry(), QRect(93, 93, 14, 14));
    EXPECT_TRUE(host.cursor->QWidget::isVisible());
    // Over a stone the cursor hides.
    host.move({80, 80});
    EXPECT_FALSE(host.cursor->QWidget::isVisible());
}

TEST(BoardInputEvents, LayersMarkersAndLabelsLetClicksThroughToTheBoard)
{
    PlayHost host("B[DD];W[QQ];");
    host.record.CurrentStep->GraphStr = "0QQ";
    host.board->addGraphAlpha = true;
    host.board->NowShowMoveIndicator = false;

    // Through the three layers that cover the whole board.
    host.click({100, 100});
    EXPECT_EQ(host.record.CurrentStep->GraphStr, "0QQaEE");
    EXPECT_EQ(host.sent, (std::vector<std::string>{"changed"}));

    // Through the last-move marker on the last stone: the right button there asks for its mark.
    ASSERT_TRUE(host.marker->QWidget::isVisible());
    const QPoint onMarker = host.marker->geometry().center();
    EXPECT_EQ(host.window.childAt(onMarker), host.board);
    host.click(onMarker, Qt::RightButton);
    EXPECT_EQ(host.sent.back(), "deletegraph QQ");

}

TEST(BoardInputEvents, CoordinateLabelsLetClicksThroughToTheBoard)
{
    // Cell 40: the label of column A reaches below the top of the first row's reach.
    PlayHost host("B[DD];W[QQ];", 800);
    host.board->addGraphAlpha = true;
    host.board->NowShowMoveIndicator = false;
    const QPoint onLabel(40, 22);
    QWidget* label = host.board->findChild<QWidget*>("label_1_0");
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->geometry().contains(onLabel));
    host.click(onLabel);
    EXPECT_EQ(host.record.CurrentStep->GraphStr, "aAA");
}

TEST(BoardInputEvents, TheCursorTakesItsOwnClicks)
{
    ProblemHost host("B[DD];");
    // A Shift click on the cursor adds a setup stone to the line's only move.
    host.click({100, 100}, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(host.window.childAt(QPoint(100, 100)), host.cursor);
    EXPECT_EQ(host.record.CurrentStep->ShapeStr, "BEE");
    EXPECT_EQ(host.board->selfBoard->stoneAt(4, 4), 1);
    EXPECT_TRUE(host.sent.empty());

    // A Ctrl click adds a white one.
    host.click({140, 100}, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(host.record.CurrentStep->ShapeStr, "BEEWGE");

    // With two moves in the line the board refuses; the click itself is still an answer (off the tree
    // in free play: the move is asked for).
    host.record.AddToLast("W[QQ]");
    host.board->GotoStep(-4);
    host.sent.clear();
    host.click({160, 160}, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(host.sent, (std::vector<std::string>{"invalidxing", "STEP HH"}));
}

TEST(BoardInputEvents, AProblemAnsweredWithRealClicksAndTheRealReplyTimer)
{
    // After the setup move W[AA] the right answer is DD, answered by QQ; RR then solves.
    ProblemHost host("W[AA]<V B[EE];W[FF];/V>;B[DD];W[QQ];B[RR]<E 1/E>;");
    auto& board = *host.board;
    board.NeedResponse = true;
    board.GotoStep(-4);
    // The practice screen's part: it reads the end type on "1" and plays the moves it is asked for.
    std::vector<records::TNodeEndType> endTypes;
    board.OnSendOut = [&](std::string& msg) {
        host.sent.push_back(msg);
        if (msg == "1")
            endTypes.push_back(host.record.GetCurrentEndType());
        if (msg.starts_with("STEP "))
            board.ReceiveStep((board.GetCurrentColor() == 1 ? "B[" : "W[") + msg.substr(5) + "]");
    };
    host.sent.clear();

    // An answer off the tree is wrong. (The pointer comes from elsewhere on the board: the cursor
    // button waits on the centre point until the board has seen the pointer.)
    host.move({120, 140});
    host.click({200, 200});
    EXPECT_EQ(host.sent, (std::vector<std::string>{"FSTEP B[KK];", "NULL"}));
    host.sent.clear();

    // The right answer; the reply follows half a second later, and a click before it counts for nothing.
    QElapsedTimer clock;
    clock.start();
    host.click({80, 80});
    EXPECT_EQ(host.sent, (std::vector<std::string>{"1", "FSTEP B[DD];"}));
    EXPECT_EQ(host.board->selfBoard->stoneAt(3, 3), 1);
    host.click({320, 320});
    EXPECT_EQ(host.sent.size(), 2u);
    QTRY_COMPARE_WITH_TIMEOUT(host.sent.size(), 4u, 3000);
    EXPECT_GE(clock.elapsed(), 450);
    EXPECT_EQ(host.sent, (std::vector<std::string>{"1", "FSTEP B[DD];", "1", "FSTEP W[QQ];"}));
    EXPECT_EQ(host.board->selfBoard->stoneAt(15, 15), 2);

    // The solving move.
    host.sent.clear();
    host.click({340, 340});
    EXPECT_EQ(host.sent, (std::vector<std::string>{"1", "FSTEP B[RR];"}));
    EXPECT_EQ(endTypes.back(), records::TNodeEndType::tneSolve);
    EXPECT_FALSE(board.FNextStepTimer->enabled());
}

TEST(BoardInputEvents, ADragDrawsALine)
{
    PlayHost host("B[DD];");
    auto& board = *host.board;
    board.NowIsDrawing = true;
    board.DrawingType = records::TDrawingType::tdLine;
    board.NowShowMoveIndicator = false;
    sendMouse(board, QEvent::MouseMove, {100, 100}, Qt::NoButton, Qt::NoButton);
    sendMouse(board, QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(board.MouseIsDown);
    sendMouse(board, QEvent::MouseMove, {180, 140}, Qt::NoButton, Qt::LeftButton);
    sendMouse(board, QEvent::MouseMove, {240, 201}, Qt::NoButton, Qt::LeftButton);
    sendMouse(board, QEvent::MouseButtonRelease, {241, 202}, Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(host.record.CurrentStep->DrawingData.size(), 1u);
    EXPECT_EQ(host.record.CurrentStep->DrawingData[0].Data,
              (std::vector<records::TRealPoint>{{0.25f, 0.25f}, {0.6f, 201 / 400.0f}}));
    EXPECT_EQ(host.sent, (std::vector<std::string>{"changed"}));
}

}  // namespace
