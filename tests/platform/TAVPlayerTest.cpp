#include "platform/media/TAVPlayer.h"

#include <gtest/gtest.h>

#include <QImage>

#include "platform/core/Stream.h"
#include "platform/media/MediaStreams.h"
#include "platform/media/TAVView.h"
#include "tests/platform/MovieFiles.h"
#include "tests/support/EventPump.h"
#include "tests/support/TempDir.h"
#include "tools/fixtures/MediaWriter.h"

namespace {

using namespace std::chrono_literals;
using platform::media::MediaError;
using platform::media::StreamRegistration;
using platform::media::TAVPlayer;
using testsupport::pumpFor;
using testsupport::pumpUntil;

StreamRegistration registerBytes(std::vector<std::uint8_t> bytes)
{
    return StreamRegistration(std::make_shared<platform::MemoryStream>(bytes));
}

// The grey level of a frame of the test movie tells its number.
int frameNumberOf(const QImage& frame)
{
    return (qGray(frame.pixel(30, 10)) + 8) / 16;
}

// With sound the audio device's clock leads; without (sound switched off, or a movie without any) a
// wall clock does.
TEST(TAVPlayer, OpensAMovieFromMemoryAndPlaysItToTheEnd)
{
    struct Case {
        const char* what;
        bool audioEnabled;
        bool movieHasSound;
    };
    const Case cases[] = {{"audio clock", true, true}, {"sound off", false, true}, {"silent movie", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto registration = registerBytes(fixtures::writeMovie({1.0, 64, 48, 10, c.movieHasSound, {}}));
        TAVPlayer player;
        player.AudioEnabled = c.audioEnabled;
        int finished = 0;
        player.OnPlaybackFinished = [&] { ++finished; };
        player.OpenMovie(registration.name(".mov"), false, true);
        EXPECT_TRUE(player.Playing());
        EXPECT_FALSE(player.Paused());
        EXPECT_TRUE(player.HasVideo());
        EXPECT_NEAR(player.Duration(), 1.0, 0.05);

        ASSERT_TRUE(pumpUntil([&] { return player.Position() > 0.3; }, 5s));
        EXPECT_FALSE(player.currentFrame().isNull());
        EXPECT_EQ(player.currentFrame().size(), QSize(64, 48));
        player.Pause();
        const double held = player.Position();
        pumpFor(200ms);
        EXPECT_NEAR(player.Position(), held, 0.03);
        player.Play();
        ASSERT_TRUE(pumpUntil([&] { return finished > 0; }, 10s));
        EXPECT_GE(player.Position(), 0.8);
        EXPECT_EQ(frameNumberOf(player.currentFrame()), 9);
        pumpFor(200ms);
        EXPECT_EQ(finished, 1);
        EXPECT_TRUE(player.Playing());  // open until closed
    }
}

TEST(TAVPlayer, PauseHoldsTheClock)
{
    auto registration = registerBytes(fixtures::writeOggVorbis({3.0, 22050, 1, 440}));
    TAVPlayer player;
    player.VideoEnabled = false;
    player.OpenMovie(registration.name(".ogg"));
    ASSERT_TRUE(pumpUntil([&] { return player.Position() > 0.2; }, 5s));
    player.Pause();
    EXPECT_TRUE(player.Paused());
    const double held = player.Position();
    pumpFor(400ms);
    EXPECT_NEAR(player.Position(), held, 0.03);
    player.Play();
    ASSERT_TRUE(pumpUntil([&] { return player.Position() > held + 0.2; }, 5s));
}

TEST(TAVPlayer, SeekReadsBackAtOnceAndShowsTheFrameWhilePaused)
{
    auto registration = registerBytes(fixtures::writeMovie({}));
    TAVPlayer player;
    player.OpenMovie(registration.name(".mov"), true, true);
    EXPECT_TRUE(player.Paused());
    player.SetPosition(1.5);
    EXPECT_DOUBLE_EQ(player.Position(), 1.5);
    ASSERT_TRUE(pumpUntil([&] { return !player.currentFrame().isNull() && frameNumberOf(player.currentFrame()) == 15; }, 5s));
    pumpFor(200ms);
    EXPECT_NEAR(player.Position(), 1.5, 0.01);

    player.SetPosition(99);
    EXPECT_NEAR(player.Position(), player.Duration(), 1e-9);
    player.SetPosition(-3);
    EXPECT_EQ(player.Position(), 0);
    player.Play();
    ASSERT_TRUE(pumpUntil([&] { return player.Position() > 0.3; }, 5s));
    EXPECT_LT(player.Position(), 1.5);
}

TEST(TAVPlayer, APausedMovieAtItsEndFinishesOnlyOncePlayed)
{
    auto registration = registerBytes(fixtures::writeMovie({1.0, 64, 48, 10, true, {}}));
    TAVPlayer player;
    int finished = 0;
    player.OnPlaybackFinished = [&] { ++finished; };
    player.OpenMovie(registration.name(".mov"), true, true);
    player.SetPosition(player.Duration());
    pumpFor(300ms);
    EXPECT_EQ(finished, 0);
    player.Play();
    ASSERT_TRUE(pumpUntil([&] { return finished == 1; }, 5s));
}

TEST(TAVPlayer, FinishedIsRaisedAgainAfterReopening)
{
    auto registration = registerBytes(fixtures::writeWav({0.3, 8000, 1, 440}));
    TAVPlayer player;
    player.VideoEnabled = false;
    int finished = 0;
    player.OnPlaybackFinished = [&] {
        // The lessons reopen from their handler.
        if (++finished == 1)
            player.OpenMovie(registration.name(".wav"));
    };
    player.OpenMovie(registration.name(".wav"));
    ASSERT_TRUE(pumpUntil([&] { return finished == 2; }, 10s));
}

TEST(TAVPlayer, ClosingDropsTheFinishedEvent)
{
    auto registration = registerBytes(fixtures::writeWav({0.2, 8000, 1, 440}));
    TAVPlayer player;
    player.VideoEnabled = false;
    int finished = 0;
    player.OnPlaybackFinished = [&] { ++finished; };
    player.OpenMovie(registration.name(".wav"));
    player.CloseMovie();
    EXPECT_FALSE(player.Playing());
    EXPECT_EQ(player.Duration(), 0);
    EXPECT_EQ(player.Position(), 0);
    pumpFor(500ms);
    EXPECT_EQ(finished, 0);
    // Everything is a no-op without a movie.
    player.Play();
    player.Pause();
    player.SetPosition(1);
    player.CloseMovie();
    EXPECT_FALSE(player.Paused());
}

TEST(TAVPlayer, AFailedOpenLeavesThePlayerClosed)
{
    auto good = registerBytes(fixtures::writeWav({1.0, 8000, 1, 440}));
    auto bad = registerBytes(std::vector<std::uint8_t>(3000, 0x5a));
    TAVPlayer player;
    player.OpenMovie(good.name(".wav"));
    EXPECT_THROW(player.OpenMovie(bad.name(".ogg")), MediaError);
    EXPECT_FALSE(player.Playing());
    EXPECT_THROW(player.OpenMovie("stream:0.ogg"), MediaError);
    EXPECT_FALSE(player.Playing());
}

TEST(TAVPlayer, DestroyingWhilePlayingIsSafe)
{
    auto registration = registerBytes(fixtures::writeMovie({}));
    platform::media::TAVView view;
    view.resize(128, 96);
    for (int round = 0; round < 3; ++round) {
        auto player = std::make_unique<TAVPlayer>();
        view.setPlayer(player.get());
        player->OpenMovie(registration.name(".mov"));
        pumpFor(std::chrono::milliseconds(50 * round));
        player.reset();
        EXPECT_EQ(view.player(), nullptr);
    }
    // The bytes outlive their registration while a movie has them open.
    TAVPlayer player;
    player.OpenMovie(registration.name(".mov"));
    registration.reset();
    ASSERT_TRUE(pumpUntil([&] { return player.Position() > 0.3; }, 5s));
}

TEST(TAVView, PaintsTheFrameFittedOnBlack)
{
    using platform::media::TAVView;
    EXPECT_EQ(TAVView::pictureRect({64, 48}, {128, 48}), QRect(32, 0, 64, 48));
    EXPECT_EQ(TAVView::pictureRect({64, 48}, {64, 96}), QRect(0, 24, 64, 48));
    EXPECT_EQ(TAVView::pictureRect({}, {64, 96}), QRect());

    auto registration = registerBytes(fixtures::writeMovie({}));
    TAVPlayer player;
    TAVView view;
    view.setPlayer(&player);
    view.resize(128, 48);
    player.OpenMovie(registration.name(".mov"), true, true);
    player.SetPosition(1.0);
    ASSERT_TRUE(pumpUntil([&] { return !player.currentFrame().isNull(); }, 5s));
    const QImage shot = view.grab().toImage();
    EXPECT_EQ(shot.pixel(5, 20), qRgb(0, 0, 0));
    EXPECT_NEAR(qGray(shot.pixel(64 + 20, 20)), 160, 8);  // frame 10
}

}  // namespace

namespace {

// Movies whose pixels are not square, as cameras and editors write them: the picture keeps the shape
// the movie asks for.
TEST(TAVView, PaintsThePictureInTheAspectTheMovieAsksFor)
{
    using platform::media::TAVView;
    testsupport::TempDir dir;
    const struct {
        const char* size;
        const char* aspect;  // setsar or setdar filter
        QSize shown;
    } cases[] = {
        {"360x360", "setdar=16/9", {640, 360}},
        {"720x576", "setdar=4/3", {768, 576}},
        {"320x240", "setsar=1/2", {320, 480}},
        {"426x240", "setsar=1", {426, 240}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.aspect);
        const std::string path = dir.file(std::string(c.size) + ".mp4");
        const std::string source = std::string("color=c=white:s=") + c.size + ":r=25:d=0.2";
        ASSERT_TRUE(testsupport::runFfmpeg(
            {"-f", "lavfi", "-i", source, "-vf", c.aspect, "-c:v", "libx264", "-pix_fmt", "yuv420p"}, path));
        TAVPlayer player;
        TAVView view;
        view.setPlayer(&player);
        view.resize(320, 320);
        player.OpenMovie(path, true, true);
        ASSERT_TRUE(pumpUntil([&] { return !player.currentFrame().isNull(); }, 5s));
        EXPECT_EQ(player.pictureSize(), c.shown);
        const QRect painted = TAVView::pictureRect(c.shown, view.size());
        const QImage shot = view.grab().toImage();
        // White inside the painted rectangle, black outside it.
        EXPECT_GT(qGray(shot.pixel(painted.center())), 200);
        EXPECT_GT(qGray(shot.pixel(painted.left() + 2, painted.top() + 2)), 200);
        EXPECT_GT(qGray(shot.pixel(painted.right() - 2, painted.bottom() - 2)), 200);
        if (painted.top() > 2) {
            EXPECT_EQ(shot.pixel(160, painted.top() - 3), qRgb(0, 0, 0));
        }
        if (painted.left() > 2) {
            EXPECT_EQ(shot.pixel(painted.left() - 3, 160), qRgb(0, 0, 0));
        }
    }
}

}  // namespace
