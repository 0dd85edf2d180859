#include "platform/media/TAVPlayer.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include <SDL.h>

#include "platform/core/MessageHook.h"
#include "platform/core/WorkerHost.h"
#include "platform/media/TAVView.h"

namespace platform::media {

using platform::gui::postToMainThread;

namespace {

using Clock = std::chrono::steady_clock;

// Frames decoded ahead of the clock: up to 8, and no more than 64 MiB of pictures beyond the first two.
constexpr std::size_t MaxQueuedFrames = 8;
constexpr std::size_t MinQueuedFrames = 2;
constexpr std::size_t MaxQueuedPictureBytes = std::size_t{64} << 20;
constexpr auto WorkerPause = std::chrono::milliseconds(5);
constexpr int PresentInterval = 10;

// SDL's audio is started once, on the first movie with sound, and kept for the program's life: starting
// it for every short feedback sound would delay each one.
bool audioReady()
{
    static const bool ready = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    return ready;
}

}  // namespace

struct TAVPlayer::Session {
    std::unique_ptr<MediaDecoder> decoder;  // the worker's alone once it runs
    double duration = 0;
    bool hasVideo = false;
    int rate = 0;
    int channels = 0;
    SDL_AudioDeviceID device = 0;  // 0: the wall clock is the master clock
    std::atomic<bool> abort{false};
    std::shared_ptr<WorkerControl> control;

    mutable std::mutex mutex;
    // Audio handed to the device, a ring of interleaved samples.
    std::vector<std::int16_t> ring;
    std::size_t ringHead = 0;
    std::size_t ringCount = 0;
    // Clock: base + played frames / rate (audio), or base + time since resumed (wall).
    double base = 0;
    std::int64_t playedFrames = 0;
    Clock::time_point resumedAt = Clock::now();
    bool paused = true;
    // Video frames decoded and not yet due.
    std::deque<VideoFrame> frames;
    bool showNextAtOnce = true;  // after opening or seeking, the first frame is shown whatever the clock
    bool waitingForFrameRoom = false;
    // Seeking: the main thread asks, the worker carries it out.
    bool seekPending = false;
    double seekTarget = 0;
    std::uint64_t seekSerial = 0;
    bool inputDone = false;
    double endPts = 0;  // end of the last piece decoded
    bool finishedRaised = false;

    double clockLocked() const
    {
        if (device != 0)
            return base + static_cast<double>(playedFrames) / rate;
        if (paused)
            return base;
        return base + std::chrono::duration<double>(Clock::now() - resumedAt).count();
    }

    void clearQueuesLocked()
    {
        ringHead = 0;
        ringCount = 0;
        frames.clear();
    }

    static void audioCallback(void* user, Uint8* stream, int length);
    void run(WorkerControl& control);
    void pushAudio(WorkerControl& control, const AudioChunk& chunk, std::uint64_t serial);
    void pushVideo(WorkerControl& control, VideoFrame&& frame, std::uint64_t serial);
    bool interrupted(const WorkerControl& control, std::uint64_t serial) const
    {
        return control.stopRequested() || seekSerial != serial;
    }
};

void TAVPlayer::Session::audioCallback(void* user, Uint8* stream, int length)
{
    auto* session = static_cast<Session*>(user);
    auto* out = reinterpret_cast<std::int16_t*>(stream);
    const std::size_t wanted = static_cast<std::size_t>(std::max(length, 0)) / sizeof(std::int16_t);
    std::size_t copied = 0;
    {
        std::lock_guard lock(session->mutex);
        if (!session->seekPending) {
            const std::size_t capacity = session->ring.size();
            copied = std::min(wanted, session->ringCount);
            const std::size_t first = std::min(copied, capacity - session->ringHead);
            std::memcpy(out, session->ring.data() + session->ringHead, first * sizeof(std::int16_t));
            std::memcpy(out + first, session->ring.data(), (copied - first) * sizeof(std::int16_t));
            session->ringHead = (session->ringHead + copied) % capacity;
            session->ringCount -= copied;
            std::size_t counted = copied;
            // Silence keeps the clock going once the sound has ended before the picture, or while the
            // decoder waits for the picture to catch up; otherwise an underrun holds the clock.
            if (copied < wanted && (session->inputDone || session->waitingForFrameRoom))
                counted = wanted;
            session->playedFrames += static_cast<std::int64_t>(counted / static_cast<std::size_t>(session->channels));
        }
    }
    std::memset(out + copied, 0, (wanted - copied) * sizeof(std::int16_t));
}

void TAVPlayer::Session::pushAudio(WorkerControl& control, const AudioChunk& chunk, std::uint64_t serial)
{
    std::size_t offset = 0;
    while (offset < chunk.samples.size()) {
        {
            std::lock_guard lock(mutex);
            if (interrupted(control, serial))
                return;
            const std::size_t capacity = ring.size();
            const std::size_t room = capacity - ringCount;
            const std::size_t count = std::min(room, chunk.samples.size() - offset);
            for (std::size_t i = 0; i < count; ++i)
                ring[(ringHead + ringCount + i) % capacity] = chunk.samples[offset + i];
            ringCount += count;
            offset += count;
            if (offset == chunk.samples.size()) {
                endPts = std::max(endPts, chunk.pts + static_cast<double>(chunk.samples.size() / channels) / rate);
                return;
            }
        }
        control.waitForStop(WorkerPause);
    }
}

void TAVPlayer::Session::pushVideo(WorkerControl& control, VideoFrame&& frame, std::uint64_t serial)
{
    for (;;) {
        {
            std::lock_guard lock(mutex);
            if (interrupted(control, serial)) {
                waitingForFrameRoom = false;
                return;
            }
            const std::size_t frameBytes = std::max<std::size_t>(frame.pixels.size() * sizeof(std::uint32_t), 1);
            const std::size_t limit = std::clamp(MaxQueuedPictureBytes / frameBytes, MinQueuedFrames, MaxQueuedFrames);
            if (frames.size() < limit) {
                waitingForFrameRoom = false;
                endPts = std::max(endPts, frame.pts);
                frames.push_back(std::move(frame));
                return;
            }
            waitingForFrameRoom = true;
        }
        control.waitForStop(WorkerPause);
    }
}

void TAVPlayer::Session::run(WorkerControl& control)
{
    std::uint64_t handledSerial = 0;
    MediaDecoder::Kind kind{};
    AudioChunk audio;
    VideoFrame video;
    while (!control.stopRequested()) {
        double target = 0;
        std::uint64_t serial = 0;
        {
            std::lock_guard lock(mutex);
            serial = seekSerial;
            target = seekTarget;
        }
        if (serial != handledSerial) {
            try {
                decoder->seek(target);
            } catch (const std::exception&) {
                // The decoder goes on from where it stands; the clock still moves to the target.
            }
            handledSerial = serial;
            std::lock_guard lock(mutex);
            if (seekSerial == serial) {
                clearQueuesLocked();
                base = target;
                playedFrames = 0;
                resumedAt = Clock::now();
                showNextAtOnce = true;
                inputDone = false;
                endPts = target;
                finishedRaised = false;
                seekPending = false;
            }
            continue;
        }
        bool ended = false;
        {
            std::lock_guard lock(mutex);
            ended = inputDone;
        }
        if (ended) {
            control.waitForStop(WorkerPause);
            continue;
        }
        bool more = false;
        try {
            more = decoder->next(kind, audio, video);
        } catch (const std::exception&) {
            // Memory ran out on a damaged movie: it ends here, as if its data had ended.
        }
        if (!more) {
            std::lock_guard lock(mutex);
            if (seekSerial == serial)
                inputDone = true;
            continue;
        }
        if (kind == MediaDecoder::Kind::Audio) {
            if (device != 0)
                pushAudio(control, audio, serial);
        } else {
            pushVideo(control, std::move(video), serial);
            video = VideoFrame{};
        }
    }
}

TAVPlayer::TAVPlayer() : timer_(platform::gui::makeTimer(PresentInterval, "TAVPlayer"))
{
    timer_->onTimer = [this] { tick(); };
}

TAVPlayer::~TAVPlayer()
{
    CloseMovie();
    if (view_ != nullptr)
        view_->player_ = nullptr;
}

void TAVPlayer::OpenMovie(const std::string& name, bool startPaused, bool synchronous)
{
    (void)synchronous;
    CloseMovie();
    auto session = std::make_shared<Session>();
    MediaDecoder::Options options;
    options.video = VideoEnabled;
    options.audio = AudioEnabled;
    session->decoder = std::make_unique<MediaDecoder>(name, options, &session->abort);
    session->duration = session->decoder->duration();
    session->hasVideo = session->decoder->hasVideo();

    if (session->decoder->hasAudio() && audioReady()) {
        SDL_AudioSpec wanted{};
        wanted.freq = std::clamp(session->decoder->sourceAudioRate(), 8000, 192000);
        wanted.format = AUDIO_S16SYS;
        wanted.channels = static_cast<Uint8>(session->decoder->sourceAudioChannels() == 1 ? 1 : 2);
        wanted.samples = 1024;
        wanted.callback = &Session::audioCallback;
        wanted.userdata = session.get();
        SDL_AudioSpec obtained{};
        session->device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        if (session->device != 0 && obtained.freq > 0 && obtained.freq <= MaxSampleRate) {
            session->rate = obtained.freq;
            session->channels = obtained.channels;
            session->decoder->setAudioOutput(session->rate, session->channels);
            // About a second of sound ahead of the device.
            session->ring.assign(static_cast<std::size_t>(session->rate) * session->channels, 0);
        } else {
            if (session->device != 0)
                SDL_CloseAudioDevice(session->device);
            session->device = 0;
        }
    }

    session_ = session;
    session->control = WorkerHost::instance().start("media player", [session, target = guard_.target()](
                                                                            WorkerControl& control) {
        std::string failure;
        try {
            session->run(control);
        } catch (const std::exception& error) {
            failure = error.what();
        } catch (...) {
            failure = "unknown error";
        }
        if (failure.empty())
            return;
        {
            // The movie ends where the worker stopped.
            std::lock_guard lock(session->mutex);
            session->inputDone = true;
            session->seekPending = false;
        }
        postToMainThread(target, "TAVPlayer", [failure] { platform::showMessage("Error in TAVPlayer: " + failure); });
    });
    timer_->setEnabled(true);
    if (!startPaused)
        Play();
}

void TAVPlayer::CloseMovie()
{
    if (session_ == nullptr)
        return;
    std::shared_ptr<Session> session = std::move(session_);
    session_.reset();
    timer_->setEnabled(false);
    session->abort = true;
    if (session->control != nullptr) {
        session->control->requestStop();
        while (!session->control->finished())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (session->device != 0)
        SDL_CloseAudioDevice(session->device);  // waits for a callback in progress
    frame_ = QImage();
    if (view_ != nullptr)
        view_->update();
}

void TAVPlayer::Play()
{
    if (session_ == nullptr)
        return;
    {
        std::lock_guard lock(session_->mutex);
        if (!session_->paused)
            return;
        session_->paused = false;
        session_->resumedAt = Clock::now();
    }
    if (session_->device != 0)
        SDL_PauseAudioDevice(session_->device, 0);
}

void TAVPlayer::Pause()
{
    if (session_ == nullptr)
        return;
    {
        std::lock_guard lock(session_->mutex);
        if (session_->paused)
            return;
        session_->base = session_->clockLocked();
        session_->playedFrames = 0;
        session_->paused = true;
    }
    if (session_->device != 0)
        SDL_PauseAudioDevice(session_->device, 1);
}

double TAVPlayer::Position() const
{
    if (session_ == nullptr)
        return 0;
    std::lock_guard lock(session_->mutex);
    const double position = session_->seekPending ? session_->seekTarget : session_->clockLocked();
    return session_->duration > 0 ? std::clamp(position, 0.0, session_->duration) : std::max(position, 0.0);
}

void TAVPlayer::SetPosition(double seconds)
{
    if (session_ == nullptr)
        return;
    if (!(seconds >= 0))  // also NaN
        seconds = 0;
    if (session_->duration > 0)
        seconds = std::min(seconds, session_->duration);
    std::lock_guard lock(session_->mutex);
    session_->seekPending = true;
    session_->seekTarget = seconds;
    ++session_->seekSerial;
}

double TAVPlayer::Duration() const { return session_ == nullptr ? 0 : session_->duration; }

bool TAVPlayer::Paused() const
{
    if (session_ == nullptr)
        return false;
    std::lock_guard lock(session_->mutex);
    return session_->paused;
}

bool TAVPlayer::Playing() const { return session_ != nullptr; }

bool TAVPlayer::HasVideo() const { return session_ != nullptr && session_->hasVideo; }

QImage TAVPlayer::currentFrame() const { return frame_; }

void TAVPlayer::tick()
{
    if (session_ == nullptr)
        return;
    Session& session = *session_;
    VideoFrame due;
    bool shown = false;
    bool finished = false;
    {
        std::lock_guard lock(session.mutex);
        if (!session.seekPending) {
            const double clock = session.clockLocked();
            if (session.showNextAtOnce && !session.frames.empty()) {
                due = std::move(session.frames.front());
                session.frames.pop_front();
                session.showNextAtOnce = false;
                shown = true;
            }
            while (!session.frames.empty() && session.frames.front().pts <= clock) {
                due = std::move(session.frames.front());
                session.frames.pop_front();
                shown = true;
            }
            // A paused movie has not played to its end, even when a seek has put it there.
            if (session.inputDone && !session.finishedRaised && !session.paused && session.ringCount == 0 &&
                session.frames.empty() && (session.device != 0 || clock >= session.endPts)) {
                session.finishedRaised = true;
                finished = true;
            }
        }
    }
    if (shown) {
        auto* pixels = new std::vector<std::uint32_t>(std::move(due.pixels));
        frame_ = QImage(
            reinterpret_cast<const uchar*>(pixels->data()), due.width, due.height, due.width * 4, QImage::Format_RGB32,
            [](void* owned) { delete static_cast<std::vector<std::uint32_t>*>(owned); }, pixels);
        if (view_ != nullptr)
            view_->update();
    }
    if (finished) {
        auto handler = OnPlaybackFinished;
        if (handler)
            handler();
    }
}

void TAVPlayer::bindView(TAVView* view)
{
    if (view_ != nullptr && view_ != view)
        view_->player_ = nullptr;
    view_ = view;
}

void TAVPlayer::unbindView(TAVView* view)
{
    if (view_ == view)
        view_ = nullptr;
}

}  // namespace platform::media
