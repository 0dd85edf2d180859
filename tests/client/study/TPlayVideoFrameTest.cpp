// The video lesson on screen, offscreen, with the real player and a movie made in memory: opening from
// a memory stream, clicks and double clicks on the picture as Qt delivers them, the play mark, steps,
// the frame's own seek bar and the close.
#include "client/study/TPlayVideoFrame.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "client/shell/HoverImage.h"
#include "client/study/TcustomProgressBar.h"
#include "platform/gui/StyleBook.h"
#include "tests/support/EventPump.h"
#include "tests/support/QtApplication.h"
#include "tools/fixtures/MediaWriter.h"

namespace {

using namespace std::chrono_literals;
using client::study::TPlayVideoFrame;

struct VideoScreen {
    VideoScreen()
    {
        platform::gui::StyleBook::install(std::make_shared<platform::gui::StyleBook>(platform::gui::StyleBook::fromFile(
            testsupport::assetFolder() + "style.qss", testsupport::assetFolder())));
        frame = std::make_unique<TPlayVideoFrame>();
        frame->OnSendOut = [this](std::string& msg) { sent.push_back(msg); };
        frame->resize(795, 544);
        frame->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    }
    ~VideoScreen()
    {
        frame.reset();
        platform::gui::StyleBook::install(nullptr);
    }
    void play(double seconds = 2.0)
    {
        frame->StartPlayVideo(std::make_shared<platform::MemoryStream>(fixtures::writeMovie({seconds, 64, 48, 10, true, {}})),
                              ".mov");
    }
    // Clicks go through the window, so that Qt makes the double click from two clicks as it does for the
    // student's mouse; the place is on the picture, clear of the play mark.
    void click() { QTest::mouseClick(frame->windowHandle(), Qt::LeftButton, {}, QPoint(100, 100)); }
    void doubleClick() { QTest::mouseDClick(frame->windowHandle(), Qt::LeftButton, {}, QPoint(100, 100)); }

    std::unique_ptr<TPlayVideoFrame> frame;
    std::vector<std::string> sent;
};

TEST(TPlayVideoFrame, PlaysAMovieFromMemoryAndReportsItsProgress)
{
    VideoScreen s;
    s.play();
    ASSERT_FALSE(s.sent.empty());
    EXPECT_EQ(s.sent[0], "duration 2");
    EXPECT_TRUE(s.frame->AVPlayer1().Playing());
    EXPECT_TRUE(s.frame->updateTimeEnabled());
    EXPECT_TRUE(s.frame->dissolveTimeEnabled());
    EXPECT_TRUE(s.frame->Layout2->isHidden());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return s.sent.back() == "pos 1"; }, 10s));
    EXPECT_FALSE(s.frame->AVPlayer1().currentFrame().isNull());
    // Played to its end, the single movie shows the play mark.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return s.sent.back() == "pause"; }, 10s));
    EXPECT_TRUE(s.frame->img_play->isVisible());
}

TEST(TPlayVideoFrame, AClickPausesAndADoubleClickOnlyFlipsTheScreen)
{
    VideoScreen s;
    s.play(3.0);
    s.sent.clear();
    s.click();
    EXPECT_EQ(s.sent, std::vector<std::string>{"pause"});
    EXPECT_TRUE(s.frame->AVPlayer1().Paused());
    EXPECT_TRUE(s.frame->img_play->isVisible());

    QTest::mouseClick(s.frame->img_play, Qt::LeftButton);
    EXPECT_FALSE(s.frame->AVPlayer1().Paused());
    EXPECT_FALSE(s.frame->img_play->isVisible());

    s.sent.clear();
    s.doubleClick();
    EXPECT_FALSE(s.frame->AVPlayer1().Paused());
    EXPECT_EQ(s.sent.back(), "fullscreen");
    s.doubleClick();
    EXPECT_FALSE(s.frame->AVPlayer1().Paused());
    EXPECT_EQ(s.sent.back(), "normalscreen");
}

// A double click on the middle of the picture: its first click pauses and shows the big play mark
// right under the pointer, which takes the second. The mark passes it on, so the screen flips and the
// play state stays; Esc leaves full screen. The mark used to take the second click as a click of its
// own (play again), and nothing but another double click left full screen.
TEST(TPlayVideoFrame, ADoubleClickOnTheMiddleFlipsTheScreenAndEscLeavesIt)
{
    VideoScreen s;
    s.play(3.0);
    s.sent.clear();
    const QPoint middle(795 / 2, 544 / 2);
    QTest::mouseDClick(s.frame->windowHandle(), Qt::LeftButton, {}, middle);
    EXPECT_EQ(s.sent, (std::vector<std::string>{"pause", "play", "fullscreen"}));
    EXPECT_FALSE(s.frame->AVPlayer1().Paused());
    EXPECT_FALSE(s.frame->img_play->isVisible());

    s.sent.clear();
    QTest::keyClick(s.frame->windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(s.sent, std::vector<std::string>{"normalscreen"});
    EXPECT_FALSE(s.frame->AVPlayer1().Paused());
    // In the normal screen Esc is not the lesson's.
    QTest::keyClick(s.frame->windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(s.sent.size(), 1u);

    // Paused, the same double click lands on the mark at once and leaves the lesson paused.
    s.click();
    ASSERT_TRUE(s.frame->img_play->isVisible());
    s.sent.clear();
    QTest::mouseDClick(s.frame->windowHandle(), Qt::LeftButton, {}, middle);
    EXPECT_EQ(s.sent.back(), "fullscreen");
    EXPECT_TRUE(s.frame->AVPlayer1().Paused());
}

// Played to its end, the movie plays again from its start on play.
TEST(TPlayVideoFrame, PlayAfterTheEndPlaysTheMovieAgain)
{
    VideoScreen s;
    s.play(1.0);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return s.sent.back() == "pause"; }, 10s));
    s.sent.clear();
    QTest::mouseClick(s.frame->img_play, Qt::LeftButton);
    EXPECT_EQ(s.sent, std::vector<std::string>{"play"});
    EXPECT_FALSE(s.frame->AVPlayer1().Paused());
    EXPECT_LT(s.frame->AVPlayer1().Position(), 0.5);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return s.frame->AVPlayer1().Position() > 0.3; }, 5s));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return s.sent.back() == "pause"; }, 10s));
}

TEST(TPlayVideoFrame, StepsAndTheOwnSeekBarMoveThePlayer)
{
    VideoScreen s;
    s.play(3.0);
    s.frame->img_forwardClick();
    EXPECT_DOUBLE_EQ(s.frame->AVPlayer1().Position(), s.frame->AVPlayer1().Duration());
    EXPECT_TRUE(s.frame->img_forwardTip->isVisible());
    s.frame->img_backwardClick();
    EXPECT_DOUBLE_EQ(s.frame->AVPlayer1().Position(), 0);

    std::string msg = "pos 2";
    s.frame->Controlbar->OnSendOut(msg);
    EXPECT_DOUBLE_EQ(s.frame->AVPlayer1().Position(), 2);
    EXPECT_TRUE(s.frame->updateTimeEnabled());
    // The marks fade out within a second and hide.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !s.frame->img_forwardTip->isVisible(); }, 3s));
}

TEST(TPlayVideoFrame, BackPressAsksOnceThenCloses)
{
    VideoScreen s;
    s.play();
    s.sent.clear();
    s.frame->BackPress();
    EXPECT_TRUE(s.frame->lyt_tip->isVisible());
    EXPECT_TRUE(s.sent.empty());
    s.frame->BackPress();
    EXPECT_EQ(s.sent, std::vector<std::string>{"close"});
    EXPECT_FALSE(s.frame->AVPlayer1().Playing());
    EXPECT_FALSE(s.frame->updateTimeEnabled());
    EXPECT_FALSE(s.frame->dissolveTimeEnabled());

    // A damaged movie plays nothing and reports nothing.
    s.sent.clear();
    s.frame->StartPlayVideo(std::make_shared<platform::MemoryStream>(std::string(4000, 'x')), ".mov");
    EXPECT_TRUE(s.sent.empty());
    EXPECT_FALSE(s.frame->AVPlayer1().Playing());
}

TEST(TPlayVideoFrame, MovesBetweenLayersAndClosesWhilePlaying)
{
    VideoScreen s;
    s.play();
    // The dashboard moves the frame to its full-screen layer and back.
    QWidget fullScreenLayer;
    fullScreenLayer.resize(400, 300);
    s.frame->setParent(&fullScreenLayer);
    s.frame->setGeometry(fullScreenLayer.rect());
    fullScreenLayer.show();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return s.frame->AVPlayer1().Position() > 0.3; }, 5s));
    s.frame->img_pauseClick();
    testsupport::pumpFor(50ms);
    EXPECT_EQ(s.frame->AVView1->size(), QSize(400, 300));
    // The picture fills the layer: its middle is the movie's middle (frame n is grey n * 16).
    const QImage shot = s.frame->AVView1->grab().toImage();
    const QImage frame = s.frame->AVPlayer1().currentFrame();
    ASSERT_FALSE(frame.isNull());
    EXPECT_GT(qGray(frame.pixel(32, 24)), 0);
    EXPECT_EQ(shot.pixel(200, 150), frame.pixel(32, 24));
    s.frame->setParent(nullptr);
    s.frame.reset();
    testsupport::pumpFor(50ms);
}

}  // namespace
