// A listening lesson as a student uses it, with the real player and timers: paused again and again at
// any moment, each move still appears with the commentary that announces it. The commentary is a tone
// burst at each move's time whose pitch carries the move's number, so what is heard is paired with
// what is shown from the content itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "client/study/ListeningPlayback.h"
#include "platform/core/Stream.h"
#include "platform/media/TAVPlayer.h"
#include "tests/platform/MovieFiles.h"
#include "tests/platform/SoundRecord.h"
#include "tests/support/EventPump.h"
#include "tests/support/TempDir.h"
#include "tools/fixtures/ListeningLessonWriter.h"

namespace {

using namespace std::chrono_literals;
using client::study::ListeningPlayback;
using testsupport::Mark;

// When the board showed each frame, and the frame's time stamp (the move's time in milliseconds).
class TimedBoard final : public client::study::ListeningBoard {
public:
    struct Shown {
        testsupport::PresentationClock::time_point at;
        std::uint32_t stamp;
    };
    std::vector<Shown> shown;

    void showLesson(records::forplay::TAliasQipu&) override {}
    void showStart() override {}
    void showFrame(platform::Stream& frames) override
    {
        const std::int64_t body = frames.position();
        frames.seek(body - 4);
        std::uint8_t stamp[4];
        frames.readExact(stamp, 4);
        shown.push_back({testsupport::PresentationClock::now(),
                         stamp[0] | stamp[1] << 8 | stamp[2] << 16 | std::uint32_t{stamp[3]} << 24});
    }
};

// Forty pauses used to leave every move almost half a second behind its commentary at 22.05 kHz: each
// pause lost the unplayed rest of the device's last block from the player's clock, which the lesson's
// clock follows.
TEST(ListeningLesson, MovesComeWithTheirCommentaryAfterFortyPauses)
{
    testsupport::TempDir dir;
    constexpr int Moves = 11;
    const std::string audio = dir.file("commentary.ogg");
    ASSERT_TRUE(testsupport::runFfmpeg(
        {"-f", "lavfi", "-i", testsupport::numberedBursts(22050, Moves + 1.5), "-c:a", "libvorbis"}, audio));
    fixtures::GameLessonSpec game;
    game.moves = {"B[DD]", "W[PP]", "B[DP]", "W[PD]", "B[QQ]", "W[CC]", "B[QC]", "W[CQ]", "B[KK]", "W[JJ]", "B[HH]"};
    game.intervalMs = 1000;
    const platform::ByteBuffer audioBytes = platform::readWholeFile(audio);
    game.audio.assign(audioBytes.begin(), audioBytes.end());

    auto player = std::make_unique<platform::media::TAVPlayer>();
    player->VideoEnabled = false;
    testsupport::SoundRecord sound;
    sound.attach(*player);
    TimedBoard board;
    ListeningPlayback lesson(std::move(player), board);
    bool finished = false;
    lesson.OnSendOut = [&](std::string& msg) { finished = finished || msg == "finish"; };
    lesson.prepare();
    ASSERT_EQ(lesson.LoadCtnStream(fixtures::listeningLessonBytes(fixtures::gameLesson(game))),
              ListeningPlayback::LoadResult::Loaded);

    std::mt19937 random(20240523u);
    const auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    lesson.PlaySoundSource();
    for (int pause = 0; pause < 40; ++pause) {
        testsupport::pumpFor(std::chrono::milliseconds(between(60, 250)));
        lesson.PlaySoundSource();
        testsupport::pumpFor(std::chrono::milliseconds(between(30, 100)));
        lesson.PlaySoundSource();
    }
    ASSERT_TRUE(testsupport::pumpUntil([&] { return finished; }, 30s));

    // Each move against its burst: the board follows on a 200 ms tick (and at each pause and resume),
    // so a move comes up to a tick after its commentary begins. A move due within 10 ms of the clock
    // is shown already, so a pause that stops the clock just before one (up to a block of sound, 23 ms,
    // before) shows it for the length of the pause before its commentary sounds.
    std::vector<Mark> moves;
    for (const TimedBoard::Shown& shown : board.shown)
        if (shown.stamp > 0)
            moves.push_back({shown.at, static_cast<int>(shown.stamp / 1000 % testsupport::MarkCount)});
    const std::vector<double> offsets = testsupport::offsetsToBursts(moves, sound.bursts(), true);
    ASSERT_EQ(offsets.size(), static_cast<std::size_t>(Moves));
    double worst = 0;
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        // Offsets run from the burst to the move here: the move comes after its commentary.
        const double moveAfterCommentary = -offsets[i];
        EXPECT_GE(moveAfterCommentary, -0.15) << "move " << i + 1;
        EXPECT_LE(moveAfterCommentary, 0.35) << "move " << i + 1;
        worst = std::max(worst, moveAfterCommentary);
    }
    std::printf("after 40 pauses the moves came at most %.0f ms after their commentary\n", worst * 1000);
}

}  // namespace
