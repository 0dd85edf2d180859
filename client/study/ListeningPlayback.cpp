#include "client/study/ListeningPlayback.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <utility>

#include "platform/core/MessageHook.h"

namespace client::study {

namespace {

// Longest audio length taken from a player (a day); longer or unreadable lengths count as unknown.
constexpr double kMaxAudioSeconds = 86400;

}  // namespace

int roundSeconds(double seconds)
{
    if (!std::isfinite(seconds))
        return 0;
    return static_cast<int>(std::nearbyint(std::clamp(seconds, -kMaxAudioSeconds, kMaxAudioSeconds)));
}

ListeningPlayback::ListeningPlayback(std::unique_ptr<platform::media::MediaPlayer> player, ListeningBoard& board,
                                     const TimerFactory& timers)
    : player_(std::move(player)),
      board_(board),
      Timer1_(timers(kTickMs, "PlayTheSoundFileTimerHandler")),
      selfPu_(std::make_unique<records::forplay::TAliasQipu>())
{
    selfPu_->OnSendOut = [](std::string&) {};
    Timer1_->onTimer = [this] { PlayTheSoundFileTimerHandler(); };
    player_->OnPlaybackFinished = [this] { FinishPlayback(); };
}

ListeningPlayback::~ListeningPlayback()
{
    Timer1_->setEnabled(false);
    player_->OnPlaybackFinished = nullptr;
    try {
        if (NowPlayingMovie_)
            player_->CloseMovie();
    } catch (...) {
    }
}

void ListeningPlayback::send(std::string msg)
{
    const records::TSendOut handler = OnSendOut;
    records::sendOut(handler, std::move(msg));
}

bool ListeningPlayback::openAudio()
{
    try {
        player_->OpenMovie(audioStream_.name(".ogg"), true, true);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

double ListeningPlayback::playerDuration() const
{
    const double seconds = player_->Duration();
    return std::isfinite(seconds) && seconds > 0 && seconds <= kMaxAudioSeconds ? seconds : 0;
}

void ListeningPlayback::unload()
{
    Timer1_->setEnabled(false);
    if (NowPlayingMovie_) {
        NowPlayingMovie_ = false;
        // The lesson goes whatever the player thinks of closing.
        try {
            player_->CloseMovie();
        } catch (...) {
        }
    }
    audioStream_.reset();
    stepper_.reset(nullptr);
    lesson_.reset();
    mCTNLoaded_ = false;
    CurrentStatus_ = TSoundPlayStatus::tspNone;
}

void ListeningPlayback::prepare()
{
    unload();
    FNowJumping_ = false;
    clockMs_ = 0;
    AudioLength_ = 0;
    Controlbar_.setMax(60);
    Controlbar_.setValue(0);
}

ListeningPlayback::LoadResult ListeningPlayback::PlaySoundFile(const std::string& fileName)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(fileName, error))
        return LoadResult::NoFile;
    // The audio still open may read the buffers the new lesson replaces: close it first.
    unload();
    try {
        return install(readListeningLessonFile(fileName));
    } catch (const ListeningFileError& failure) {
        platform::showMessage(std::string("Error in PlaySoundFile ::: ") + failure.what());
        return LoadResult::Damaged;
    }
}

ListeningPlayback::LoadResult ListeningPlayback::LoadCtnStream(std::span<const std::uint8_t> bytes)
{
    unload();
    try {
        return install(readListeningLesson(bytes));
    } catch (const ListeningFileError& failure) {
        platform::showMessage(std::string("Error in LoadCtnStream ::: ") + failure.what());
        return LoadResult::Damaged;
    }
}

ListeningPlayback::LoadResult ListeningPlayback::install(std::unique_ptr<ListeningLesson> lesson)
{
    if (!lesson)
        return LoadResult::NotLesson;
    audioStream_ = platform::media::StreamRegistration(lesson->audio);
    if (!openAudio()) {
        audioStream_.reset();
        throw ListeningFileError("the lesson's audio cannot be played");
    }
    NowPlayingMovie_ = true;

    // The board lets go of the old record before it is freed.
    std::unique_ptr<records::forplay::TAliasQipu> old = std::exchange(selfPu_, std::move(lesson->record));
    selfPu_->OnSendOut = [](std::string&) {};
    lesson_ = std::move(lesson);
    stepper_.reset(lesson_->events.get());
    board_.showLesson(*selfPu_);
    old.reset();
    mCTNLoaded_ = true;

    atAudioStart();
    player_->Pause();
    CurrentStatus_ = TSoundPlayStatus::tspPause;
    Timer1_->setInterval(kTickMs);
    Timer1_->setEnabled(true);
    ShowFirstFrame();
    // Sent once the lesson is ready, so that the dashboard may act on it at once.
    send("duration " + std::to_string(roundSeconds(AudioLength_)));
    return LoadResult::Loaded;
}

void ListeningPlayback::atAudioStart()
{
    AudioLength_ = playerDuration();
    Controlbar_.setMax(roundSeconds(AudioLength_));
    Controlbar_.setValue(0);
    clockMs_ = 0;
}

void ListeningPlayback::show(const LessonStep& step)
{
    if (!step.change || !lesson_)
        return;
    if (!step.event) {
        board_.showStart();
        return;
    }
    lesson_->frames.seek(step.event->StreamPos + 4);
    board_.showFrame(lesson_->frames);
    lesson_->frames.seek(0);
}

void ListeningPlayback::ShowFirstFrame()
{
    show(stepper_.first());
    FNowJumping_ = false;
}

void ListeningPlayback::PlaySoundSource()
{
    TogglePlay();
    Timer1_->setEnabled(CurrentStatus_ == TSoundPlayStatus::tspPlaying);
}

void ListeningPlayback::TogglePlay()
{
    if (!mCTNLoaded_)
        return;
    switch (CurrentStatus_) {
    case TSoundPlayStatus::tspPlaying:
        player_->Pause();
        CurrentStatus_ = TSoundPlayStatus::tspPause;
        // The board rests where the audio stopped, not where the last tick left it.
        followPlayer(0);
        showClock(false);
        break;
    case TSoundPlayStatus::tspPause:
        player_->Play();
        CurrentStatus_ = TSoundPlayStatus::tspPlaying;
        followPlayer(0);
        showClock(false);
        break;
    case TSoundPlayStatus::tspNone:
        // After the end the audio plays again from its start, and so does the clock.
        if (!openAudio()) {
            NowPlayingMovie_ = false;
            platform::showMessage("Error in PlaySoundSource ::: the lesson's audio cannot be played");
            return;
        }
        NowPlayingMovie_ = true;
        atAudioStart();
        player_->Play();
        CurrentStatus_ = TSoundPlayStatus::tspPlaying;
        break;
    }
}

void ListeningPlayback::PlayTheSoundFileTimerHandler()
{
    if (!mCTNLoaded_ || CurrentStatus_ != TSoundPlayStatus::tspPlaying)
        return;
    followPlayer(Timer1_->interval());
    const int second = roundSeconds(FCurrentPlayPos());
    Controlbar_.setValue(second);
    send("pos " + std::to_string(second));
    // The clock ends the lesson only once it has passed the whole audio; an audio of unknown length
    // ends when the player says so.
    if (AudioLength_ > 0 && clockMs_ >= std::llround(AudioLength_ * 1000)) {
        FinishPlayback();
        return;
    }
    showClock(FNowJumping_);
    FNowJumping_ = false;
}

void ListeningPlayback::followPlayer(std::int64_t elapsedMs)
{
    const double position = player_->Position();
    if (std::isfinite(position) && position >= 0 && position <= kMaxAudioSeconds)
        clockMs_ = std::llround(position * 1000);
    else
        clockMs_ += elapsedMs;
}

void ListeningPlayback::showClock(bool jump)
{
    const auto t = static_cast<std::uint32_t>(std::clamp<std::int64_t>(clockMs_, 0, UINT32_MAX));
    show(stepper_.step(t, jump, kTickMs));
}

void ListeningPlayback::moveBy(double seconds)
{
    if (!mCTNLoaded_)
        return;
    FNowJumping_ = true;
    double p = player_->Position() + seconds;
    if (!std::isfinite(p))
        p = 0;
    p = std::clamp(p, 0.0, std::max(playerDuration(), 0.0));
    player_->SetPosition(p);
    clockMs_ = std::llround(p * 1000);
    // After the end the next play starts afresh from the first frame, which the board shows already.
    if (CurrentStatus_ != TSoundPlayStatus::tspNone)
        showClock(true);
}

void ListeningPlayback::PlayForward() { moveBy(kStepSeconds); }

void ListeningPlayback::PlayBackward() { moveBy(-kStepSeconds); }

void ListeningPlayback::SetPlayProgress(float value)
{
    if (!mCTNLoaded_)
        return;
    double p = std::isfinite(value) ? std::max(0.0, static_cast<double>(value)) : 0.0;
    if (AudioLength_ > 0)
        p = std::min(p, AudioLength_);
    if (CurrentStatus_ == TSoundPlayStatus::tspNone && !openAudio()) {
        NowPlayingMovie_ = false;
        platform::showMessage("Error in SetPlayProgress ::: the lesson's audio cannot be played");
        return;
    }
    NowPlayingMovie_ = true;
    FNowJumping_ = true;
    CurrentStatus_ = TSoundPlayStatus::tspPlaying;
    clockMs_ = std::llround(p * 1000);
    player_->Pause();
    player_->SetPosition(p);
    player_->Play();
    Timer1_->setEnabled(true);
    showClock(true);
}

void ListeningPlayback::FinishPlayback()
{
    // The clock and the player may both report the end; the first one ends the lesson.
    if (!mCTNLoaded_ || CurrentStatus_ == TSoundPlayStatus::tspNone)
        return;
    Timer1_->setEnabled(false);
    Controlbar_.setValue(0);
    clockMs_ = 0;
    ShowFirstFrame();
    player_->Pause();
    CurrentStatus_ = TSoundPlayStatus::tspNone;
    send("finish");
}

void ListeningPlayback::Back()
{
    unload();
    send("close");
}

}  // namespace client::study
