// The listening lesson on screen, with its real timers and a stand-in player: the board follows the
// lesson's events as the clock runs, a seek moves it at once, the end brings back the first frame.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "client/study/DashboardLayout.h"
#include "client/study/TtytFrame.h"
#include "platform/core/ProgramFolder.h"
#include "platform/core/Stream.h"
#include "platform/gui/StyleBook.h"
#include "records/Coordinates.h"
#include "tests/client/study/ListeningFakes.h"
#include "tests/support/EventPump.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/QtApplication.h"
#include "tests/support/ScreenGeometry.h"
#include "tests/support/TempDir.h"
#include "tools/fixtures/ListeningLessonWriter.h"
#include "tools/fixtures/MediaWriter.h"

namespace {

using client::TtytFrame;

int stonesOn(const boardview::forplay::TvgWQBoard& board)
{
    records::TSqureBoard grid;
    board.selfBoard->CopyBoardOut(grid);
    int count = 0;
    for (const auto& row : grid)
        count += static_cast<int>(std::count_if(row.begin(), row.end(), [](std::uint8_t v) { return v == 1 || v == 2; }));
    return count;
}

// The frame as the dashboard shows it, with a stand-in player or (realPlayer) its own.
struct ListeningScreen {
    explicit ListeningScreen(bool realPlayer = false)
    {
        platform::gui::StyleBook::install(std::make_shared<platform::gui::StyleBook>(platform::gui::StyleBook::fromFile(
            testsupport::assetFolder() + "style.qss", testsupport::assetFolder())));
        platform::setProgramFolder(testsupport::assetFolder());
        std::unique_ptr<testsupport::FakeLessonPlayer> fake;
        if (!realPlayer)
            fake = std::make_unique<testsupport::FakeLessonPlayer>(player);
        frame = new TtytFrame(&host, std::move(fake));
        host.resize(1000, 750);
        host.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&host));
        frame->prepare();
        frame->OnSendOut = [this](std::string& msg) { sent.push_back(msg); };
    }
    ~ListeningScreen()
    {
        delete frame;
        platform::setProgramFolder("");
        platform::gui::StyleBook::install(nullptr);
    }
    bool wasSent(const std::string& msg) const { return std::find(sent.begin(), sent.end(), msg) != sent.end(); }

    testsupport::FakeLessonPlayer::State player;
    QWidget host;
    TtytFrame* frame = nullptr;
    std::vector<std::string> sent;
    testsupport::TempDir dir;
};

TEST(TtytFrame, LessonPlaysWithTheBoardFollowingItsEvents)
{
    testsupport::MessageRecorder messages;
    ListeningScreen screen;
    TtytFrame& frame = *screen.frame;
    EXPECT_FALSE(frame.Text2->isHidden());
    frame.PlaySoundFile(screen.dir.file("missing.mCTN"));
    EXPECT_FALSE(frame.Text2->isHidden());
    EXPECT_TRUE(frame.board()->isHidden());

    // Three moves 300 ms apart; the audio lasts 1.6 s.
    screen.player.duration = 1.6;
    platform::writeWholeFile(screen.dir.file("c1.mCTN"),
                             fixtures::listeningLessonBytes(fixtures::gameLesson({.moves = {"B[QD]", "W[DP]", "B[PQ]"}, .intervalMs = 300})));
    frame.PlaySoundFile(screen.dir.file("c1.mCTN"));
    EXPECT_TRUE(frame.Text2->isHidden());
    auto& board = *frame.board();
    ASSERT_FALSE(board.isHidden());
    EXPECT_EQ(screen.sent, std::vector<std::string>{"duration 2"});
    EXPECT_EQ(board.BoardSize(), 19);
    EXPECT_TRUE(board.ShowCor());
    // The largest square of the frame, centred.
    EXPECT_EQ(board.mapTo(&frame, QPoint(0, 0)), QPoint(125, 0));
    EXPECT_EQ(board.size(), QSize(750, 750));
    EXPECT_EQ(stonesOn(board), 0);

    frame.PlaySoundSource();
    EXPECT_TRUE(testsupport::pumpUntil([&] { return stonesOn(board) == 3; }));
    EXPECT_TRUE(screen.wasSent("pos 1"));

    // A seek back lands on the move played by then.
    frame.SetPlayProgress(0.35f);
    EXPECT_TRUE(testsupport::pumpUntil([&] { return stonesOn(board) == 1; }));
    // The frame puts that move where its record has it: B[QD] on the Q4 star point (no column "I").
    records::TSqureBoard grid;
    board.selfBoard->CopyBoardOut(grid);
    EXPECT_EQ(grid.at(records::coordinateNumber('D') - 1).at(records::coordinateNumber('Q') - 1), 1);

    EXPECT_TRUE(testsupport::pumpUntil([&] { return screen.wasSent("finish"); }));
    EXPECT_EQ(stonesOn(board), 0);
    EXPECT_EQ(frame.playback().CurrentStatus(), client::study::TSoundPlayStatus::tspNone);

    // The board keeps its square as the window changes.
    screen.host.resize(600, 800);
    EXPECT_TRUE(testsupport::pumpUntil([&] { return board.size() == QSize(600, 600); }));

    frame.Back();
    EXPECT_EQ(screen.sent.back(), "close");
    EXPECT_EQ(screen.player.calls.back(), "close");
    EXPECT_TRUE(messages.messages().empty());
}

// In the dashboard's lesson area of each window size the board keeps the largest square, centred both
// ways, and the background's bed lies exactly under it: nothing of the bed shows beside or below it.
TEST(TtytFrame, TheBoardAndItsBedStayCentredInTheLessonArea)
{
    ListeningScreen screen;
    TtytFrame& frame = *screen.frame;
    platform::writeWholeFile(screen.dir.file("c1.mCTN"),
                             fixtures::listeningLessonBytes(fixtures::gameLesson({.moves = {"B[QD]"}, .intervalMs = 300})));
    frame.PlaySoundFile(screen.dir.file("c1.mCTN"));
    ASSERT_FALSE(frame.board()->isHidden());
    for (const QSize window : testsupport::kWindowSizes) {
        SCOPED_TRACE(testsupport::sizeText(window));
        const QSize area = client::study::layoutDashboard(window).lessonArea.size().toSize();
        screen.host.resize(area);
        QCoreApplication::processEvents();
        const QRectF board = testsupport::placeIn(&frame, frame.board());
        const int side = std::min(area.width(), area.height());
        EXPECT_EQ(board.width(), side);
        EXPECT_EQ(board.height(), side);
        EXPECT_LE(std::abs(board.left() - (area.width() - board.right())), 1.0) << testsupport::rectText(board);
        EXPECT_LE(std::abs(board.top() - (area.height() - board.bottom())), 1.0) << testsupport::rectText(board);
        EXPECT_EQ(QRectF(frame.boardBed()), board);
    }
}

// The frame's own player plays the lesson's audio from memory to its end.
TEST(TtytFrame, OwnPlayerPlaysTheLessonAudioToItsEnd)
{
    testsupport::MessageRecorder messages;
    ListeningScreen screen(true);
    TtytFrame* frame = screen.frame;
    std::vector<std::string>& sent = screen.sent;
    testsupport::TempDir& dir = screen.dir;

    fixtures::ListeningLessonSpec lesson = fixtures::gameLesson({.moves = {"B[QD]", "W[DP]"}, .intervalMs = 400});
    lesson.audio = fixtures::writeOggVorbis({.seconds = 1.5, .rate = 22050});
    platform::writeWholeFile(dir.file("c2.mCTN"), fixtures::listeningLessonBytes(lesson));
    frame->PlaySoundFile(dir.file("c2.mCTN"));
    ASSERT_EQ(sent, std::vector<std::string>{"duration 2"});
    EXPECT_NEAR(frame->playback().AudioLength(), 1.5, 0.05);

    frame->PlaySoundSource();
    EXPECT_TRUE(testsupport::pumpUntil([&] { return std::find(sent.begin(), sent.end(), "finish") != sent.end(); }));
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "finish"), 1);
    EXPECT_EQ(stonesOn(*frame->board()), 0);
    EXPECT_TRUE(messages.messages().empty()) << messages.messages().front();
}

}  // namespace
