#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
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
        player.now = [this] { return nowMs; };
        auto fake = std::make_unique<FakeLessonPlayer>(player);
        fakePlayer = fake.get();
        lesson = std::make_unique<ListeningPlayback>(std::move(fake), board, [this](int ms, const char*) {
            auto timer = std::make_unique<FakeTimer>();
            timer->setInterval(ms);
            if (ms == ListeningPlayback::kTickMs)
                tick = timer.get();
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

    // Each tick comes a tick's time later.
    void ticks(int count)
    {
        for (int i = 0; i < count; ++i) {
            nowMs += ListeningPlayback::kTickMs;
            tick->fire();
        }
    }

    FakeLessonPlayer::State player;
    FakeLessonPlayer* fakePlayer = nullptr;
    testsupport::FakeListeningBoard board;
    Strings sent;
    FakeTimer* tick = nullptr;
    std::int64_t nowMs = 0;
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
        ticks(1);
        ASSERT_GE(sent.size(), 2u);
        EXPECT_EQ(sent[sent.size() - 2], c.lastPos) << c.duration;
        EXPECT_EQ(sent.back(), "finish") << c.duration;
        EXPECT_EQ(board.last(), "frame 0") << c.duration;
        EXPECT_EQ(lesson->CurrentStatus(), TSoundPlayStatus::tspNone);
        EXPECT_EQ(lesson->Controlbar().value(), 0);
        EXPECT_FALSE(tick->enabled());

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
    ticks(1);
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
    // Each step lands the board at once, paused as it is.
    EXPECT_EQ(board.shown, (Strings{"frame 8000", "frame 0", "frame 4000"}));
    lesson->PlaySoundSource();
    ticks(1);
    EXPECT_EQ(board.last(), "frame 4000");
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

TEST_F(ListeningPlaybackTest, AfterAStallTheBoardLandsOnTheAudiosMoveAtTheNextTick)
{
    // Moves 300 ms apart.
    load(fixtures::listeningLessonBytes(
        fixtures::gameLesson({.moves = {"B[QD]", "W[DP]", "B[PQ]", "W[DD]", "B[QQ]", "W[DQ]", "B[PD]"},
                              .intervalMs = 300})));
    lesson->PlaySoundSource();
    ticks(3);
    EXPECT_EQ(board.last(), "frame 600");
    // The main thread is busy for 700 ms; the next tick comes once it is free.
    nowMs += 700;
    ticks(1);
    EXPECT_EQ(sent.back(), "pos 2");
    EXPECT_DOUBLE_EQ(lesson->FCurrentPlayPos(), 1.5);
    EXPECT_EQ(board.last(), "frame 1500");
    ticks(1);
    EXPECT_EQ(board.last(), "frame 1500");

    // Paused, the board rests on the move the audio stopped at, not on the last tick's.
    nowMs += 150;
    lesson->PlaySoundSource();
    EXPECT_EQ(board.last(), "frame 1800");
    nowMs += 5000;
    lesson->PlaySoundSource();
    EXPECT_DOUBLE_EQ(lesson->FCurrentPlayPos(), 1.85);
    ticks(2);
    EXPECT_EQ(board.last(), "frame 2100");
}

// A timer on the test's clock. Enabled, it falls due an interval later, and an interval after each
// time it was due; when the main thread was busy over that time it fires once, as soon as it is free,
// and then an interval later (as a precise QTimer does).
class ClockTimer final : public platform::gui::Timer {
public:
    explicit ClockTimer(const std::int64_t& now) : now_(now) {}
    int interval() const override { return interval_; }
    void setInterval(int milliseconds) override
    {
        interval_ = milliseconds;
        due_ = now_ + interval_;
    }
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabled) override
    {
        if (enabled && !enabled_)
            due_ = now_ + interval_;
        enabled_ = enabled;
    }
    void fireWhenDue()
    {
        if (!enabled_ || now_ < due_)
            return;
        due_ += interval_;
        if (due_ <= now_)
            due_ = now_ + interval_;
        if (onTimer)
            onTimer();
    }

private:
    const std::int64_t& now_;
    int interval_ = 0;
    bool enabled_ = false;
    std::int64_t due_ = 0;
};

// A lesson played on the test's clock, with an audio device that starts sounding 40 ms after each
// play or seek. The board is looked at every millisecond the main thread is free: how far it is from
// the audio, late (an event the audio has reached is not shown) or early (the board shows an event the
// audio has not reached).
struct AudioRun {
    explicit AudioRun(const std::vector<std::uint8_t>& bytes)
    {
        player.now = [this] { return now; };
        player.startDelayMs = 40;
        auto clockTimers = [this](int ms, const char*) {
            auto timer = std::make_unique<ClockTimer>(now);
            timer->setInterval(ms);
            timers.push_back(timer.get());
            return timer;
        };
        lesson = std::make_unique<ListeningPlayback>(std::make_unique<FakeLessonPlayer>(player), board, clockTimers);
        lesson->OnSendOut = [this](std::string& msg) {
            if (msg.starts_with("pos ") && msg != "pos " + std::to_string(client::study::roundSeconds(player.at())))
                ++wrongSeconds;
        };
        lesson->prepare();
        EXPECT_EQ(lesson->LoadCtnStream(bytes), LoadResult::Loaded);
    }

    void run(int ms)
    {
        for (int i = 0; i < ms; ++i) {
            ++now;
            for (ClockTimer* timer : timers)
                timer->fireWhenDue();
            look();
        }
    }
    // The main thread is busy for ms: nothing fires and nobody sees the board until it is free.
    void stall(int ms)
    {
        now += ms - 1;
        run(1);
    }
    void look()
    {
        if (lesson->CurrentStatus() == TSoundPlayStatus::tspNone)
            return;
        const auto audio = std::llround(player.at() * 1000);
        const client::study::TSingleAuEventPoint* shown = lesson->shownEvent();
        const client::study::TSingleAuEventPoint* next = shown ? shown->next : lesson->events()->Head();
        if (shown && shown->TimePoint > audio)
            worstEarly = std::max<std::int64_t>(worstEarly, shown->TimePoint - audio);
        if (next && next->TimePoint <= audio)
            worstLate = std::max<std::int64_t>(worstLate, audio - next->TimePoint);
    }

    std::int64_t now = 0;
    FakeLessonPlayer::State player;
    testsupport::FakeListeningBoard board;
    std::vector<ClockTimer*> timers;
    std::unique_ptr<ListeningPlayback> lesson;
    int wrongSeconds = 0;
    std::int64_t worstLate = 0;
    std::int64_t worstEarly = 0;
};

TEST(ListeningBoard, StaysWithinATickOfTheAudioThroughPausesStallsAndSeeks)
{
    // A commentary's moves at uneven times, some as close as 260 ms, over 90 s of a 95.6 s audio.
    fixtures::ListeningLessonSpec spec = fixtures::gameLesson({});
    fixtures::TimedEventListSpec events;
    const std::uint32_t gaps[] = {1730, 2410, 950, 3120, 260, 270, 640, 1890, 2200, 330, 4100, 1210};
    for (std::uint32_t t = 0, k = 0; t < 90000; t += gaps[k++ % std::size(gaps)])
        events.events.push_back({static_cast<std::int32_t>(k + 1), t, 0});
    spec.events = fixtures::timedEventListBytes(events);
    AudioRun run(fixtures::listeningLessonBytes(spec));
    ListeningPlayback& lesson = *run.lesson;

    // Twelve pauses in about a minute, each after a little more or less than a whole number of ticks.
    lesson.PlaySoundSource();
    for (int k = 0; k < 12; ++k) {
        run.run(3310 + 137 * k % 500);
        lesson.PlaySoundSource();
        run.run(650 + 61 * k);
        lesson.PlaySoundSource();
    }
    EXPECT_NEAR(run.player.at(), lesson.FCurrentPlayPos(), 0.2);
    // The main thread stalls.
    run.stall(700);
    run.run(2130);
    run.stall(1500);
    run.run(990);
    // Seeks and steps, playing and paused.
    lesson.SetPlayProgress(70.3f);
    run.run(1470);
    lesson.PlayBackward();
    run.run(930);
    lesson.SetPlayProgress(12.34f);
    run.run(2550);
    lesson.PlaySoundSource();
    lesson.PlayForward();
    run.run(480);
    lesson.PlaySoundSource();
    run.run(3000);
    lesson.SetPlayProgress(80.0f);
    run.run(20000);
    EXPECT_EQ(lesson.CurrentStatus(), TSoundPlayStatus::tspNone);  // the end was reached

    EXPECT_LE(run.worstLate, ListeningPlayback::kTickMs);
    EXPECT_LE(run.worstEarly, client::study::LessonEventStepper::kToleranceMs);
    EXPECT_EQ(run.wrongSeconds, 0);
    testing::Test::RecordProperty("worstLateMs", static_cast<int>(run.worstLate));
    testing::Test::RecordProperty("worstEarlyMs", static_cast<int>(run.worstEarly));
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
