// Lessons on a machine without a sound card. This program runs with SDL's ALSA driver asked to open a
// device that no ALSA configuration names: the driver loads, and opening fails just as it does where
// there is no card (or, where ALSA itself is missing, SDL's audio fails to start, which is the other
// way a machine goes without sound). The player then keeps time by the wall clock, to the file's end.
#include <gtest/gtest.h>

#include <QTest>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "client/study/TPlayVideoFrame.h"
#include "client/study/TtytFrame.h"
#include "platform/core/ProgramFolder.h"
#include "platform/core/Stream.h"
#include "platform/gui/StyleBook.h"
#include "tests/platform/MovieFiles.h"
#include "tests/support/EventPump.h"
#include "tests/support/QtApplication.h"
#include "tests/support/TempDir.h"
#include "tools/fixtures/ListeningLessonWriter.h"
#include "tools/fixtures/MediaWriter.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Before anything in the program starts SDL's audio.
const bool noSoundCard = [] {
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    setenv("AUDIODEV", "amber_no_sound_card", 1);
    return true;
}();

// The circumstance is real: SDL can open no audio device here.
bool sdlOpensNoDevice()
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return true;
    SDL_AudioSpec wanted{};
    wanted.freq = 22050;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = 512;
    SDL_AudioSpec obtained{};
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device != 0)
        SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return device == 0;
}

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

struct Styled {
    Styled()
    {
        platform::gui::StyleBook::install(std::make_shared<platform::gui::StyleBook>(platform::gui::StyleBook::fromFile(
            testsupport::assetFolder() + "style.qss", testsupport::assetFolder())));
        platform::setProgramFolder(testsupport::assetFolder());
    }
    ~Styled()
    {
        platform::setProgramFolder("");
        platform::gui::StyleBook::install(nullptr);
    }
};

// The listening lesson plays on: its clock runs, the board follows the commentary's moves, and the
// lesson ends when its audio would have. It used to end at the first tick, the clock at 00:00:00 and
// the board unmoved, because a sound that could not be played counted as played already.
TEST(NoSoundDevice, AListeningLessonPlaysByTheWallClock)
{
    ASSERT_TRUE(noSoundCard);
    ASSERT_TRUE(sdlOpensNoDevice());
    Styled styled;
    testsupport::TempDir dir;
    QWidget host;
    auto* frame = new client::TtytFrame(&host);
    host.resize(1000, 750);
    host.show();
    frame->prepare();
    std::vector<std::string> sent;
    std::vector<double> sentAt;
    Clock::time_point start;
    frame->OnSendOut = [&](std::string& msg) {
        sent.push_back(msg);
        sentAt.push_back(secondsSince(start));
    };

    fixtures::ListeningLessonSpec lesson =
        fixtures::gameLesson({.moves = {"B[QD]", "W[DP]", "B[PQ]"}, .intervalMs = 600});
    lesson.audio = fixtures::writeOggVorbis({.seconds = 2.5, .rate = 22050});
    platform::writeWholeFile(dir.file("lesson.mCTN"), fixtures::listeningLessonBytes(lesson));
    frame->PlaySoundFile(dir.file("lesson.mCTN"));
    ASSERT_EQ(sent, std::vector<std::string>{"duration 2"});
    EXPECT_NEAR(frame->playback().AudioLength(), 2.5, 0.05);

    start = Clock::now();
    frame->PlaySoundSource();
    bool movedWhilePlaying = false;
    ASSERT_TRUE(testsupport::pumpUntil(
        [&] {
            movedWhilePlaying = movedWhilePlaying || frame->playback().shownEvent() != nullptr;
            return std::find(sent.begin(), sent.end(), "finish") != sent.end();
        },
        10s));
    const auto finish = std::find(sent.begin(), sent.end(), "finish");
    const double finishedAt = sentAt[static_cast<std::size_t>(finish - sent.begin())];
    EXPECT_NEAR(finishedAt, 2.5, 0.4);
    EXPECT_TRUE(movedWhilePlaying);
    EXPECT_NE(std::find(sent.begin(), sent.end(), "pos 2"), sent.end());
    delete frame;
}

// A video lesson whose sound runs on after its last picture plays to the sound's end.
TEST(NoSoundDevice, AVideoLessonPlaysToItsEnd)
{
    ASSERT_TRUE(sdlOpensNoDevice());
    Styled styled;
    testsupport::TempDir dir;
    const std::string path = dir.file("lesson.mp4");
    ASSERT_TRUE(testsupport::runFfmpeg({"-f", "lavfi", "-i", "testsrc=s=64x48:r=10:d=1", "-f", "lavfi", "-i",
                                        "sine=f=440:sample_rate=22050:d=2", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                                        "-c:a", "aac"},
                                       path));
    client::study::TPlayVideoFrame frame;
    std::vector<std::string> sent;
    frame.OnSendOut = [&](std::string& msg) { sent.push_back(msg); };
    frame.resize(320, 240);
    frame.show();
    const auto start = Clock::now();
    frame.StartPlayVideo(path);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front(), "duration 2");
    ASSERT_TRUE(testsupport::pumpUntil([&] { return sent.back() == "pause"; }, 10s));
    EXPECT_NEAR(secondsSince(start), 2.0, 0.4);
    EXPECT_NE(std::find(sent.begin(), sent.end(), "pos 1"), sent.end());
    EXPECT_FALSE(frame.AVPlayer1().currentFrame().isNull());
}

}  // namespace
