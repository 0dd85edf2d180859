#include "platform/media/TAVPlayer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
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
    std::function<void(const PresentedSound&)> onSoundPresented;  // called on the audio thread

    mutable std::mutex mutex;
    // Audio handed to the device, a ring of interleaved samples; sample k after the clock's base
    // belongs at base + k / rate in the movie.
    std::vector<std::int16_t> ring;
    std::size_t ringHead = 0;
    std::size_t ringCount = 0;
    // Clock: base + frames handed to the device / rate, the last block counted as it plays out (audio),
    // or base + time since resumed (wall).
    double base = 0;
    std::int64_t playedFrames = 0;
    std::int64_t blockFrames = 0;  // of the last block handed over, within playedFrames
    Clock::time_point blockAt = Clock::now();
    Clock::time_point resumedAt = Clock::now();
    bool paused = true;
    // Video frames decoded and not yet due.
    std::deque<VideoFrame> frames;
    bool showNextAtOnce = true;  // after opening or seeking, the first frame is shown whatever the clock
    // Seeking: the main thread asks, the worker carries it out.
    bool seekPending = false;
    double seekTarget = 0;
    std::uint64_t seekSerial = 0;
    // The sound has all been handed to the ring (or there is none): from then on silence is clock time.
    bool soundDone = false;
    bool inputDone = false;
    double endPts = 0;  // end of the last piece decoded
    bool finishedRaised = false;

    double clockLocked() const
    {
        if (paused)
            return base;
        if (device != 0) {
            const double inBlock = std::min(std::chrono::duration<double>(Clock::now() - blockAt).count(),
                                            static_cast<double>(blockFrames) / rate);
            return base + static_cast<double>(playedFrames - blockFrames) / rate + inBlock;
        }
        return base + std::chrono::duration<double>(Clock::now() - resumedAt).count();
    }

    // Restarts the clock at base.
    void restartClockLocked()
    {
        playedFrames = 0;
        blockFrames = 0;
        resumedAt = Clock::now();
    }

    static void audioCallback(void* user, Uint8* stream, int length);
    void run(WorkerControl& control);
    bool interrupted(const WorkerControl& control, std::uint64_t serial) const
    {
        return control.stopRequested() || seekSerial != serial;
    }
};

namespace {

// The worker's sound not yet in the ring: silence that fills a gap in the movie's sound, then samples.
struct PendingSound {
    double writePts = 0;  // where the next sample put into the ring belongs
    std::int64_t silenceFrames = 0;
    AudioChunk chunk;
    std::size_t offset = 0;  // samples of chunk already in the ring

    bool empty() const { return silenceFrames == 0 && offset >= chunk.samples.size(); }

    void reset(double pts)
    {
        writePts = pts;
        silenceFrames = 0;
        chunk.samples.clear();
        offset = 0;
    }

    // Places chunk by its timestamp: a gap before it becomes silence, what it repeats of sound already
    // placed is dropped. Jitter within two milliseconds is let be, so exact streams are not cut.
    void place(AudioChunk&& next, int rate, int channels, double duration)
    {
        chunk = std::move(next);
        offset = 0;
        const auto frames = static_cast<std::int64_t>(chunk.samples.size() / static_cast<std::size_t>(channels));
        const std::int64_t tolerance = std::max(1, rate / 500);
        std::int64_t gap = std::llround((chunk.pts - writePts) * rate);
        // A timestamp past the movie's end is damage; its sound is played where it stands.
        const double limit = std::max(duration, writePts) + 1.0;
        if (!(chunk.pts <= limit))
            gap = 0;
        if (gap > tolerance) {
            silenceFrames += gap;
            writePts = chunk.pts;
        } else if (gap < -tolerance) {
            const std::int64_t dropped = std::min(-gap, frames);
            offset = static_cast<std::size_t>(dropped) * static_cast<std::size_t>(channels);
            writePts += static_cast<double>(frames - dropped) / rate;
            return;
        }
        writePts += static_cast<double>(frames) / rate;
    }
};

}  // namespace

void TAVPlayer::Session::audioCallback(void* user, Uint8* stream, int length)
{
    auto* session = static_cast<Session*>(user);
    auto* out = reinterpret_cast<std::int16_t*>(stream);
    const std::size_t wanted = static_cast<std::size_t>(std::max(length, 0)) / sizeof(std::int16_t);
    std::size_t copied = 0;
    double blockPts = -1;
    const Clock::time_point now = Clock::now();
    {
        std::lock_guard lock(session->mutex);
        if (!session->seekPending && !session->paused) {
            const std::size_t capacity = session->ring.size();
            copied = std::min(wanted, session->ringCount);
            const std::size_t first = std::min(copied, capacity - session->ringHead);
            std::memcpy(out, session->ring.data() + session->ringHead, first * sizeof(std::int16_t));
            std::memcpy(out + first, session->ring.data(), (copied - first) * sizeof(std::int16_t));
            session->ringHead = (session->ringHead + copied) % capacity;
            session->ringCount -= copied;
            // Silence is clock time only once the sound has ended before the picture. While the sound is
            // merely late from the decoder, an underrun holds the clock, so the picture waits for it.
            const std::size_t counted = copied < wanted && session->soundDone ? wanted : copied;
            blockPts = session->base + static_cast<double>(session->playedFrames) / session->rate;
            session->blockFrames = static_cast<std::int64_t>(counted / static_cast<std::size_t>(session->channels));
            session->blockAt = now;
            session->playedFrames += session->blockFrames;
        }
    }
    std::memset(out + copied, 0, (wanted - copied) * sizeof(std::int16_t));
    if (session->onSoundPresented && blockPts >= 0)
        session->onSoundPresented({now, blockPts, out, wanted / static_cast<std::size_t>(session->channels),
                                   session->channels, session->rate});
}

void TAVPlayer::Session::run(WorkerControl& control)
{
    std::uint64_t handledSerial = 0;
    PendingSound sound;
    VideoFrame picture;
    bool havePicture = false;
    bool soundLeft = device != 0;
    bool pictureLeft = hasVideo;
    if (device == 0 && decoder->hasAudio())
        decoder->dropAudio();  // nothing to play it on: its packets need not be kept
    {
        std::lock_guard lock(mutex);
        soundDone = !soundLeft;
    }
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
            sound.reset(target);
            havePicture = false;
            soundLeft = device != 0;
            pictureLeft = hasVideo;
            std::lock_guard lock(mutex);
            if (seekSerial == serial) {
                ringHead = 0;
                ringCount = 0;
                frames.clear();
                base = target;
                restartClockLocked();
                showNextAtOnce = true;
                soundDone = !soundLeft;
                inputDone = false;
                endPts = target;
                finishedRaised = false;
                seekPending = false;
            }
            continue;
        }
        bool progressed = false;
        // Sound first, and never held back by the picture: the frame queue being full only stops the
        // decoding of pictures.
        if (soundLeft && sound.empty()) {
            AudioChunk chunk;
            bool more = false;
            try {
                more = decoder->nextAudio(chunk);
            } catch (const std::exception&) {
                // Memory ran out on a damaged movie: its sound ends here.
            }
            if (more)
                sound.place(std::move(chunk), rate, channels, duration);
            else
                soundLeft = false;
            progressed = true;
        }
        if (!sound.empty()) {
            std::lock_guard lock(mutex);
            if (interrupted(control, serial))
                continue;
            const std::size_t capacity = ring.size();
            std::size_t room = capacity - ringCount;
            const std::size_t before = room;
            const auto perFrame = static_cast<std::size_t>(channels);
            const std::size_t silent = std::min(static_cast<std::size_t>(sound.silenceFrames), room / perFrame);
            for (std::size_t i = 0; i < silent * perFrame; ++i)
                ring[(ringHead + ringCount + i) % capacity] = 0;
            ringCount += silent * perFrame;
            room -= silent * perFrame;
            sound.silenceFrames -= static_cast<std::int64_t>(silent);
            if (sound.silenceFrames == 0) {
                const std::size_t total = sound.chunk.samples.size();
                const std::size_t left = total - std::min(sound.offset, total);
                const std::size_t count = std::min(room, left);
                for (std::size_t i = 0; i < count; ++i)
                    ring[(ringHead + ringCount + i) % capacity] = sound.chunk.samples[sound.offset + i];
                ringCount += count;
                sound.offset += count;
                room -= count;
            }
            if (room != before) {
                progressed = true;
                endPts = std::max(endPts, sound.writePts);
            }
        }
        if (pictureLeft && !havePicture) {
            picture = VideoFrame{};
            try {
                havePicture = decoder->nextVideo(picture);
            } catch (const std::exception&) {
                // As for the sound: the picture ends here.
            }
            pictureLeft = havePicture;
            progressed = true;
        }
        if (havePicture) {
            std::lock_guard lock(mutex);
            if (interrupted(control, serial))
                continue;
            const std::size_t frameBytes = std::max<std::size_t>(picture.pixels.bytes(), 1);
            const std::size_t limit = std::clamp(MaxQueuedPictureBytes / frameBytes, MinQueuedFrames, MaxQueuedFrames);
            if (frames.size() < limit) {
                endPts = std::max(endPts, picture.pts);
                frames.push_back(std::move(picture));
                havePicture = false;
                progressed = true;
            }
        }
        const bool soundFinished = !soundLeft && sound.empty();
        if (soundFinished || (!pictureLeft && !havePicture)) {
            std::lock_guard lock(mutex);
            if (seekSerial == serial) {
                soundDone = soundFinished;
                inputDone = soundFinished && !pictureLeft && !havePicture;
            }
        }
        if (!progressed)
            control.waitForStop(WorkerPause);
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
    session->onSoundPresented = OnSoundPresented;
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
    pictureSize_ = QSize();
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
        session_->restartClockLocked();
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
        session_->restartClockLocked();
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

QSize TAVPlayer::pictureSize() const { return frame_.isNull() ? QSize() : pictureSize_; }

QSize TAVPlayer::displaySize(int width, int height, double pixelAspect)
{
    // Pixels wider than tall widen the picture, narrower ones make it taller; it never shrinks.
    if (pixelAspect >= 1)
        return {static_cast<int>(std::lround(width * pixelAspect)), height};
    return {width, static_cast<int>(std::lround(height / pixelAspect))};
}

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
            // Paused, the first picture after opening or seeking is shown at once. Playing, every picture
            // waits for its time, and none is shown before the sound has started, so the two begin
            // together.
            const bool soundStarting = !session.paused && session.device != 0 && session.playedFrames == 0;
            if (session.showNextAtOnce && session.paused && !session.frames.empty()) {
                due = std::move(session.frames.front());
                session.frames.pop_front();
                session.showNextAtOnce = false;
                shown = true;
            }
            // A frame due before the next tick is shown on this one, so frames are on average on time
            // rather than half a tick late.
            const double showBy = clock + PresentInterval / 2000.0;
            while (!soundStarting && !session.frames.empty() && session.frames.front().pts <= showBy) {
                due = std::move(session.frames.front());
                session.frames.pop_front();
                session.showNextAtOnce = false;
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
        // The picture keeps its padded rows; the image is cropped to the frame's width by its row length.
        auto* pixels = new PictureBuffer(std::move(due.pixels));
        frame_ = QImage(
            reinterpret_cast<const uchar*>(pixels->data()), due.width, due.height,
            static_cast<qsizetype>(due.stride) * 4, QImage::Format_RGB32,
            [](void* owned) { delete static_cast<PictureBuffer*>(owned); }, pixels);
        pictureSize_ = displaySize(due.width, due.height, due.pixelAspect);
        if (view_ != nullptr)
            view_->update();
        if (OnPicturePresented)
            OnPicturePresented({Clock::now(), due.pts, frame_});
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
