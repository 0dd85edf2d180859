#pragma once
// What the lesson screens use of a media player, so that their logic can be tested against a fake.
// TAVPlayer is the real one; see there for what each member promises.

#include <functional>
#include <string>

namespace platform::media {

class MediaPlayer {
public:
    virtual ~MediaPlayer() = default;

    virtual void OpenMovie(const std::string& name, bool startPaused, bool synchronous) = 0;
    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual void CloseMovie() = 0;
    virtual double Position() const = 0;
    virtual void SetPosition(double seconds) = 0;
    virtual double Duration() const = 0;
    virtual bool Paused() const = 0;
    // True while a movie is open (playing or paused).
    virtual bool Playing() const = 0;

    // Raised on the main thread when the open movie has played to its end.
    std::function<void()> OnPlaybackFinished;
};

}  // namespace platform::media
