#pragma once
// Stand-ins for what a listening lesson plays on: a player that logs its calls and whose position runs
// on a clock while it plays (real time, or the test's own), a board that logs what it is asked to show,
// and timers that fire when the test says.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "client/study/ListeningPlayback.h"
#include "platform/gui/Timer.h"
#include "platform/media/MediaPlayer.h"

namespace testsupport {

// Logs "open", "close", "play", "pause" and "position S" (S with one decimal).
class FakeLessonPlayer final : public platform::media::MediaPlayer {
public:
    struct State {
        std::vector<std::string> calls;
        double duration = 95.6;
        // Where the audio stood at the time since; while playing it runs on with now, up to the duration.
        double position = 0;
        std::int64_t since = 0;
        // Milliseconds of the clock the audio runs on: real time unless a test drives its own.
        std::function<std::int64_t()> now = [] {
            const auto sinceEpoch = std::chrono::steady_clock::now().time_since_epoch();
            return std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count();
        };
        bool opens = true;
        bool open = false;
        bool paused = true;
        std::string name;  // the name last opened

        // A device starts sounding this long after play; until then the audio stands.
        std::int64_t startDelayMs = 0;

        double at() const
        {
            const std::int64_t ran = std::max<std::int64_t>(0, now() - since - startDelayMs);
            const double p = paused ? position : position + static_cast<double>(ran) / 1000.0;
            return duration > 0 ? std::min(p, duration) : p;
        }
        // The audio stands at seconds from now on.
        void moveTo(double seconds)
        {
            position = seconds;
            since = now();
        }
    };
    explicit FakeLessonPlayer(State& state) : state_(state) {}

    void OpenMovie(const std::string& name, bool startPaused, bool) override
    {
        state_.calls.push_back("open");
        state_.open = false;
        if (!state_.opens)
            throw std::runtime_error("cannot open " + name);
        state_.name = name;
        state_.open = true;
        state_.paused = startPaused;
        state_.moveTo(0);
    }
    void CloseMovie() override
    {
        state_.calls.push_back("close");
        state_.open = false;
    }
    void Play() override
    {
        state_.calls.push_back("play");
        state_.moveTo(state_.at());
        state_.paused = false;
    }
    void Pause() override
    {
        state_.calls.push_back("pause");
        state_.moveTo(state_.at());
        state_.paused = true;
    }
    double Position() const override { return state_.at(); }
    void SetPosition(double seconds) override
    {
        char text[32];
        std::snprintf(text, sizeof text, "position %.1f", seconds);
        state_.calls.push_back(text);
        state_.moveTo(seconds);
    }
    double Duration() const override { return state_.open ? state_.duration : 0; }
    bool Paused() const override { return state_.paused; }
    bool Playing() const override { return state_.open; }
    // The audio reached its end.
    void finish()
    {
        auto handler = OnPlaybackFinished;
        if (handler)
            handler();
    }

private:
    State& state_;
};

// Logs "lesson", "start" and "frame T" (T the frame's time stamp).
class FakeListeningBoard final : public client::study::ListeningBoard {
public:
    std::vector<std::string> shown;
    void showLesson(records::forplay::TAliasQipu&) override { shown.push_back("lesson"); }
    void showStart() override { shown.push_back("start"); }
    void showFrame(platform::Stream& frames) override
    {
        const std::int64_t at = frames.position();
        frames.seek(at - 4);
        std::uint8_t stamp[4];
        frames.readExact(stamp, 4);
        shown.push_back("frame " + std::to_string(stamp[0] | stamp[1] << 8 | stamp[2] << 16 | std::uint32_t{stamp[3]} << 24));
    }
    std::string last() const { return shown.empty() ? "" : shown.back(); }
};

class FakeTimer final : public platform::gui::Timer {
public:
    int interval() const override { return interval_; }
    void setInterval(int milliseconds) override { interval_ = milliseconds; }
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabled) override { enabled_ = enabled; }
    // One tick, when enabled.
    void fire()
    {
        if (enabled_ && onTimer)
            onTimer();
    }

private:
    int interval_ = 0;
    bool enabled_ = false;
};

}  // namespace testsupport
