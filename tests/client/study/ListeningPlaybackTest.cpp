#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/study/ListeningPlayback.h"
#include "platform/core/Stream.h"
#include "platform/media/MediaStreams.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TempDir.h"
#include "tests/client/study/ListeningFakes.h"
#include "tools/fixtures/ListeningLessonWriter.h"
#include "tools/fixtures/TimedEventWriter.h"

namespace {

using client::study::ListeningPlayback;
using client::study::TSoundPlayStatus;
using testsupport::FakeLessonPlayer;
using testsupport::FakeTimer;
using LoadResult = ListeningPlayback::LoadResult;
using Strings = std::vector<std::string>;

// Four moves, a frame every 2 s: events at 0, 2000, 4000, 6000 and 8000 ms.
std::vector<std::uint8_t> gameBytes(std::vector<std::uint8_t> audio = {'O', 'g', 'g', 'S'})
{
    return fixtures::listeningLessonBytes(fixtures::gameLesson({.audio = std::move(audio)}));
}

// The bytes of the memory stream a player would open by name; "(none)" when none is registered.
std::string audioNamed(const std::string& name)
{
    const auto parsed = platform::media::parseStreamName(name);
    if (!parsed)
        return "(not a stream name)";
    const auto stream = platform::media::MediaStreams::instance().find(parsed->id);
    return stream ? stream->toString() : "(none)";
}

class ListeningPlaybackTest : public testing::Test {
protected:
    void SetUp() override
    {
        auto fake = std::make_unique<FakeLessonPlayer>(player);
        fakePlayer = fake.get();
        lesson = std::make_unique<ListeningPlayback>(std::move(fake), board, [this](int ms, const char*) {
            auto timer = std::make_unique<FakeTimer>();
            timer->setInterval(ms);
            (ms == ListeningPlayback::kTickMs ? tick : resync) = timer.get();
            return timer;
        });
        lesson->OnSendOut = [this](std::string& msg) { sent.push_back(msg); };
        lesson->prepare();
    }

    void load(const std::vector<std::uint8_t>& bytes = gameBytes())
    {
        ASSERT_EQ(lesson->LoadCtnStream(bytes), LoadResult::Loaded);
        player.calls.clear();
        board.shown.clear();
        sent.clear();
    }

    void ticks(int count)
    {
        for (int i = 0; i < count; ++i)
            tick->fire();
    }

    FakeLessonPlayer::State player;
    FakeLessonPlayer* fakePlayer = nullptr;
    testsupport::FakeListeningBoard board;
    Strings sent;
    FakeTimer* tick = nullptr;
    FakeTimer* resync = nullptr;
    std::unique_ptr<ListeningPlayback> lesson;
};

TEST_F(ListeningPlaybackTest, ReadLessonWaitsPausedAtZeroOnItsFirstFrame)
{
    ASSERT_EQ(lesson->LoadCtnStream(gameBytes()), LoadResult::Loaded);
    EXPECT_EQ(sent, Strings{"duration 96"});
    EXPECT_EQ(board.shown, (Strings{"lesson", "frame 0"}));
    EXPECT_EQ(player.calls, (Strings{"open", "pause"}));
    // The player opens the lesson's audio from memory by its registered name.
    EXPECT_EQ(audioNamed(player.name), "OggS");
    EXPECT_TRUE(player.name.ends_with(".ogg"));
    EXPECT_TRUE(lesson->mCTNLoaded());
    EXPECT_EQ(lesson->CurrentStatus(), TSoundPlayStatus::tspPause);
    EXPECT_EQ(lesson->Controlbar().max(), 96);
    EXPECT_EQ(lesson->Controlbar().value(), 0);
    EXPECT_EQ(tick->interval(), 200);
    EXPECT_TRUE(tick->enabled());
    EXPECT_EQ(lesson->record().Count(), 4);

    // Paused, the clock stands still.
    ticks(5);
    EXPECT_TRUE(sent.size() == 1u);
    EXPECT_EQ(lesson->FCurrentPlayPos(), 0);
}

TEST_F(ListeningPlaybackTest, PlayingSendsTheSecondFiveTimesASecondAndTheBoardFollowsTheEvents)
{
    load();
    lesson->PlaySoundSource();
    EXPECT_EQ(player.calls, Strings{"play"});
    EXPECT_EQ(lesson->CurrentStatus(), TSoundPlayStatus::tspPlaying);
    ticks(10);
    EXPECT_EQ(sent, (Strings{"pos 0", "pos 0", "pos 1", "pos 1", "pos 1", "pos 1", "pos 1", "pos 2", "pos 2", "pos 2"}));
    EXPECT_EQ(board.shown, Strings{"frame 2000"});
    EXPECT_DOUBLE_EQ(lesson->FCurrentPlayPos(), 2.0);
    ticks(20);
    EXPECT_EQ(board.shown, (Strings{"frame 2000", "frame 4000", "frame 6000"}));

    lesson->PlaySoundSource();
    EXPECT_EQ(lesson->CurrentStatus(), TSoundPlayStatus::tspPause);
    EXPECT_FALSE(tick->enabled());
    EXPECT_EQ(player.calls.back(), "pause");
}

TEST_F(ListeningPlaybackTest, ClockEndsTheLessonOnceItPassedTheAudio)
{
    struct Case {
        double duration;
        int ticksBefore;  // ticks that do not end it
        const char* lastPos;
    };
    for (const Case c : {Case{95.6, 477, "pos 96"}, Case{95.4, 476, "pos 95"}, Case{0.3, 1, "pos 0"}}) {
        SetUp();
        player.duration = c.duration;
        load();
        lesson->PlaySoundSource();
        ticks(c.ticksBefore);
        EXPECT_EQ(lesson->CurrentStatus(), TSoundPlayStatus::tspPlaying) << c.duration;
        tick->fire();
        ASSERT_GE(sent.size(), 2u);
        EXPECT_EQ(sent[sent.size() - 2], c.lastPos) << c.duration;
        EXPECT_EQ(sent.back(), "finish") << c.duration;
        EXPECT_EQ(board.last(), "frame 0") << c.duration;
        EXPECT_EQ(lesson->CurrentStatus(), TSoundPlayStatus::tspNone);
        EXPECT_EQ(lesson->Controlbar().value(), 0);
        EXPECT_FALSE(tick->enabled());
        EXPECT_FALSE(resync->enabled());

        // The player's own end arriving afterwards ends nothing twice.
        fakePlayer->finish();
        EXPECT_EQ(std::count(sent.begin(), sent.end(), "finish"), 1);
    }
}

TEST_F(ListeningPlaybackTest, PlayerEndFinishesAnAudioOfUnknownLength)
{
    player.duration = 0;
    load();
    EXPECT_EQ(lesson->Controlbar().max(), 100);  // a range of 0 counts as 100
    lesson->PlaySoundSource();
    ticks(600);
    EXPECT_EQ(lesson->CurrentStatus(), TSoundPlayStatus::tspPlaying);
    fakePlayer->finish();
    EXPECT_EQ(sent.back(), "finish");
    EXPECT_EQ(lesson->CurrentStatus(), TSoundPlayStatus::tspNone);
}

TEST_F(ListeningPlaybackTest, PlayAfterTheEndOpensTheAudioAgainFromTheStart)
{
    load();
    lesson->SetPlayProgress(95.0f);
    ticks(3);
    ASSERT_EQ(sent.back(), "finish");
    // A step forward after the end moves nothing of the new start.
    player.position = 95.6;
    lesson->PlayForward();
    player.calls.clear();
    board.shown.clear();
    sent.clear();

    lesson->PlaySoundSource();
    EXPECT_EQ(player.calls, (Strings{"open", "play"}));
    EXPECT_EQ(lesson->CurrentStatus(), TSoundPlayStatus::tspPlaying);
    EXPECT_TRUE(tick->enabled());
    tick->fire();
    EXPECT_EQ(sent, Strings{"pos 0"});
    EXPECT_TRUE(board.shown.empty());  // the first frame, shown at the end, stays
    ticks(9);
    EXPECT_EQ(board.shown, Strings{"frame 2000"});
}

TEST_F(ListeningPlaybackTest, StepsStayWithinTheAudioAndKeepThePlayState)
{
    load();
    player.position = 92.6;
    lesson->PlayForward();
    EXPECT_EQ(player.calls, Strings{"position 95.6"});
    EXPECT_DOUBLE_EQ(lesson->FCurrentPlayPos(), 95.6);
    EXPECT_EQ(lesson->CurrentStatus(), TSoundPlayStatus::tspPause);

    player.position = 2;
    lesson->PlayBackward();
    EXPECT_EQ(player.calls.back(), "position 0.0");
    EXPECT_EQ(lesson->FCurrentPlayPos(), 0);

    player.position = 10;
    lesson->PlayBackward();
    EXPECT_EQ(player.calls.back(), "position 5.0");
    lesson->PlaySoundSource();
    tick->fire();
    EXPECT_EQ(board.shown, Strings{"frame 4000"});  // the step lands at once
}

TEST_F(ListeningPlaybackTest, SeekPlaysAndTheBoardLandsOnTheEventAtOrBeforeIt)
{
    load();
    lesson->SetPlayProgress(5.0f);
    EXPECT_EQ(player.calls, (Strings{"pause", "position 5.0", "play"}));
    EXPECT_EQ(lesson->CurrentStatus(), TSoundPlayStatus::tspPlaying);
    EXPECT_TRUE(tick->enabled());
    tick->fire();
    EXPECT_EQ(board.shown, Strings{"frame 4000"});

    lesson->SetPlayProgress(80.0f);
    tick->fire();
    EXPECT_EQ(board.last(), "frame 8000");
    lesson->SetPlayProgress(0.1f);
    tick->fire();
    EXPECT_EQ(board.last(), "frame 0");
    EXPECT_EQ(sent.back(), "pos 0");

    // Beyond the audio the seek stops at its end.
    lesson->SetPlayProgress(1000.0f);
    EXPECT_EQ(player.calls.back(), "play");
    EXPECT_DOUBLE_EQ(lesson->FCurrentPlayPos(), 95.6);
}

TEST_F(ListeningPlaybackTest, ClockKeepsInStepWithThePlayerExceptRightAfterASeek)
{
    load();
    lesson->PlaySoundSource();
    EXPECT_TRUE(resync->enabled());
    ticks(3);
    player.position = 4.1;
    resync->fire();
    EXPECT_DOUBLE_EQ(lesson->FCurrentPlayPos(), 4.1);
    tick->fire();
    EXPECT_EQ(board.shown, Strings{"frame 4000"});

    lesson->SetPlayProgress(7.0f);
    player.position = 1;
    resync->fire();
    EXPECT_DOUBLE_EQ(lesson->FCurrentPlayPos(), 7.0);
    resync->fire();
    EXPECT_DOUBLE_EQ(lesson->FCurrentPlayPos(), 1.0);
}

TEST_F(ListeningPlaybackTest, BackClosesTheLessonAndPlayDoesNothingAfterwards)
{
    load();
    lesson->PlaySoundSource();
    lesson->Back();
    EXPECT_EQ(sent.back(), "close");
    EXPECT_EQ(player.calls.back(), "close");
    EXPECT_FALSE(lesson->mCTNLoaded());
    EXPECT_EQ(lesson->CurrentStatus(), TSoundPlayStatus::tspNone);
    EXPECT_FALSE(tick->enabled());
    EXPECT_EQ(lesson->events(), nullptr);
    EXPECT_EQ(audioNamed(player.name), "(none)");

    player.calls.clear();
    board.shown.clear();
    lesson->PlaySoundSource();
    lesson->SetPlayProgress(3.0f);
    lesson->PlayForward();
    ticks(5);
    EXPECT_TRUE(player.calls.empty());
    EXPECT_TRUE(board.shown.empty());
    EXPECT_EQ(lesson->CurrentStatus(), TSoundPlayStatus::tspNone);
}

TEST_F(ListeningPlaybackTest, AnotherLessonClosesTheAudioBeforeItsBuffersGo)
{
    load();
    const std::string first = player.name;
    ASSERT_EQ(lesson->LoadCtnStream(gameBytes({'O', 'g', 'g', 'S', 2})), LoadResult::Loaded);
    EXPECT_EQ(player.calls, (Strings{"close", "open", "pause"}));
    EXPECT_EQ(audioNamed(player.name), std::string("OggS\x02"));
    // The old name opens nothing once its lesson is gone.
    EXPECT_EQ(audioNamed(first), "(none)");
}

TEST_F(ListeningPlaybackTest, DamagedOrForeignFilesLeaveNoLesson)
{
    testsupport::MessageRecorder messages;
    load();
    std::vector<std::uint8_t> damaged = gameBytes();
    damaged.resize(damaged.size() - 2);
    EXPECT_EQ(lesson->LoadCtnStream(damaged), LoadResult::Damaged);
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0], "Error in LoadCtnStream ::: lesson file ends inside its audio");
    EXPECT_EQ(player.calls, Strings{"close"});
    EXPECT_FALSE(lesson->mCTNLoaded());
    EXPECT_FALSE(tick->enabled());
    lesson->PlaySoundSource();
    EXPECT_EQ(player.calls, Strings{"close"});

    std::vector<std::uint8_t> foreign = gameBytes();
    foreign[0] ^= 1;
    EXPECT_EQ(lesson->LoadCtnStream(foreign), LoadResult::NotLesson);
    EXPECT_EQ(messages.messages().size(), 1u);

    player.opens = false;
    EXPECT_EQ(lesson->LoadCtnStream(gameBytes()), LoadResult::Damaged);
    EXPECT_EQ(messages.messages().back(), "Error in LoadCtnStream ::: the lesson's audio cannot be played");
    EXPECT_FALSE(lesson->mCTNLoaded());
    EXPECT_TRUE(sent.empty());
}

TEST_F(ListeningPlaybackTest, ReadsTheLessonFileAtAPath)
{
    testsupport::MessageRecorder messages;
    testsupport::TempDir dir;
    EXPECT_EQ(lesson->PlaySoundFile(dir.file("none.mCTN")), LoadResult::NoFile);
    platform::writeWholeFile(dir.file("c1.mCTN"), gameBytes());
    EXPECT_EQ(lesson->PlaySoundFile(dir.file("c1.mCTN")), LoadResult::Loaded);
    EXPECT_EQ(board.shown, (Strings{"lesson", "frame 0"}));
    platform::writeWholeFile(dir.file("bad.mCTN"), std::vector<std::uint8_t>{0xC0, 0x12, 0x03, 0x00});
    EXPECT_EQ(lesson->PlaySoundFile(dir.file("bad.mCTN")), LoadResult::Damaged);
    EXPECT_EQ(messages.messages(), Strings{"Error in PlaySoundFile ::: lesson file ends inside its header"});
}

TEST_F(ListeningPlaybackTest, LateFirstEventShowsTheRecordUntilTheClockReachesIt)
{
    fixtures::ListeningLessonSpec spec = fixtures::gameLesson({.moves = {"B[QD]"}});
    spec.events = fixtures::timedEventListBytes({.events = {{1, 61050, 0}, {2, 62000, 117}}});
    load(fixtures::listeningLessonBytes(spec));
    EXPECT_EQ(lesson->shownEvent(), nullptr);
    lesson->SetPlayProgress(60.0f);
    ticks(5);  // up to 61.0 s
    EXPECT_TRUE(board.shown.empty());
    ticks(1);
    EXPECT_EQ(board.shown, Strings{"frame 0"});
    ticks(4);
    EXPECT_EQ(board.shown, (Strings{"frame 0", "frame 2000"}));
}

}  // namespace
