#pragma once
// The behaviour of the listening lesson screen without its widgets: reading a lesson, the play state,
// the lesson's play clock (read from the player's position on every 200 ms tick, on pause and resume
// and on every seek, so pauses and a busy main thread never leave the board behind the commentary), the
// board following the events the clock reaches, and the messages to the dashboard. The player, the
// board and the timers are behind small interfaces, so tests run it with fakes and no window. The
// audio is played from memory: the player opens the lesson's registered stream by its name
// ("stream:N.ogg").
//
// Messages through OnSendOut: "duration N" once a lesson is read (the audio's length in seconds),
// "pos N" on every tick while playing (the clock in seconds), "finish" when the end is reached,
// "close" on Back. Numbers are rounded to the nearest whole number, halves to the even neighbour.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "client/study/LessonEventStepper.h"
#include "client/study/ListeningLessonFile.h"
#include "client/study/SeekBar.h"
#include "platform/gui/Timer.h"
#include "platform/media/MediaPlayer.h"
#include "platform/media/MediaStreams.h"
#include "records/BasicClass.h"
#include "records/TAliasQipu.h"

namespace client::study {

enum class TSoundPlayStatus { tspNone, tspPlaying, tspPause };

// What the lesson shows on: a board view of the play variant.
class ListeningBoard {
public:
    virtual ~ListeningBoard() = default;
    // A lesson was read: its record is shown at its first move. The record lives until the next
    // lesson has been shown.
    virtual void showLesson(records::forplay::TAliasQipu& record) = 0;
    // The record at its first move again.
    virtual void showStart() = 0;
    // Shows the frame whose body begins at the stream's position (just after its time stamp).
    virtual void showFrame(platform::Stream& frames) = 0;
};

class ListeningPlayback {
public:
    using TimerFactory = std::function<std::unique_ptr<platform::gui::Timer>(int milliseconds, const char* operation)>;

    static constexpr int kTickMs = 200;
    static constexpr double kStepSeconds = 5;

    enum class LoadResult {
        Loaded,
        NoFile,     // nothing at the path: the lesson has no listening part
        NotLesson,  // not a lesson file: nothing is shown
        Damaged,    // refused, and reported
    };

    // board outlives the playback. The player's playback-finished event belongs to the playback.
    ListeningPlayback(std::unique_ptr<platform::media::MediaPlayer> player, ListeningBoard& board,
                      const TimerFactory& timers = platform::gui::makeTimer);
    ~ListeningPlayback();
    ListeningPlayback(const ListeningPlayback&) = delete;
    ListeningPlayback& operator=(const ListeningPlayback&) = delete;

    // Closes any lesson (audio closed, timers stopped) and starts afresh: nothing loaded, range 60 s.
    void prepare();
    // Reads the lesson file at path and readies it, paused at 0 with the first frame shown.
    LoadResult PlaySoundFile(const std::string& fileName);
    // As PlaySoundFile, from the bytes of a lesson file.
    LoadResult LoadCtnStream(std::span<const std::uint8_t> bytes);

    // Play or pause (after the end: play again from the start).
    void PlaySoundSource();
    // 5 seconds forwards or backwards, within the audio; the play state stays.
    void PlayForward();
    void PlayBackward();
    // Seeks to value seconds and plays.
    void SetPlayProgress(float value);
    // Stops, closes the lesson and sends "close".
    void Back();

    records::TSendOut OnSendOut;

    TSoundPlayStatus CurrentStatus() const { return CurrentStatus_; }
    bool mCTNLoaded() const { return mCTNLoaded_; }
    bool NowPlayingMovie() const { return NowPlayingMovie_; }
    bool FNowJumping() const { return FNowJumping_; }
    // The play clock, seconds.
    double FCurrentPlayPos() const { return static_cast<double>(clockMs_) / 1000.0; }
    double AudioLength() const { return AudioLength_; }
    // The lesson's length in whole seconds (max) and the current second (value).
    const SeekBar& Controlbar() const { return Controlbar_; }
    // The record the board shows.
    records::forplay::TAliasQipu& record() { return *selfPu_; }
    // The lesson's events; none without a lesson.
    const TAuEventList* events() const { return lesson_ ? lesson_->events.get() : nullptr; }
    // The event whose frame the board shows; none while it shows the lesson's start.
    const TSingleAuEventPoint* shownEvent() const { return stepper_.shown(); }
    platform::gui::Timer& Timer1() { return *Timer1_; }

private:
    void TogglePlay();
    void PlayTheSoundFileTimerHandler();
    void FinishPlayback();
    void ShowFirstFrame();
    void show(const LessonStep& step);
    // The clock from the player's position; a player that cannot say moves it on by elapsedMs.
    void followPlayer(std::int64_t elapsedMs);
    // The board to the clock: a jump lands on the clock's event, a running clock steps (see
    // LessonEventStepper::step), and lands when the board is more than a tick behind.
    void showClock(bool jump);
    void moveBy(double seconds);
    // Closes the audio and drops the lesson's events, frames and audio; the record stays for the board.
    void unload();
    LoadResult install(std::unique_ptr<ListeningLesson> lesson);
    // The audio just opened: its length from the player, the clock and the seek bar at 0.
    void atAudioStart();
    // Opens the lesson's audio paused at its start; false when the player cannot play it.
    bool openAudio();
    // The audio's length as the player gives it, in sane seconds.
    double playerDuration() const;
    void send(std::string msg);

    std::unique_ptr<platform::media::MediaPlayer> player_;
    ListeningBoard& board_;
    std::unique_ptr<platform::gui::Timer> Timer1_;
    std::unique_ptr<records::forplay::TAliasQipu> selfPu_;
    std::unique_ptr<ListeningLesson> lesson_;
    // The lesson's audio as the player finds it by name, while a lesson is loaded.
    platform::media::StreamRegistration audioStream_;
    LessonEventStepper stepper_;
    SeekBar Controlbar_;
    TSoundPlayStatus CurrentStatus_ = TSoundPlayStatus::tspNone;
    double AudioLength_ = 0;
    std::int64_t clockMs_ = 0;
    bool mCTNLoaded_ = false;
    bool NowPlayingMovie_ = false;
    bool FNowJumping_ = false;
};

// Whole seconds, halves to the even neighbour.
int roundSeconds(double seconds);

}  // namespace client::study
