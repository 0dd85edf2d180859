#pragma once
// The state of the video lesson without its widgets: which movie or ".mov" part plays, the play/pause
// toggle, the five-second steps, seeking, the full-screen flag, the two-press close and the control
// bar's idle count, reported to the dashboard as text messages. TPlayVideoFrame owns one and draws what
// it says; tests drive it with a fake player.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Stream.h"
#include "platform/media/MediaPlayer.h"
#include "platform/media/MediaStreams.h"
#include "records/BasicClass.h"

namespace client::study {

// The part number of a ".mov" source: the run of digits just before the extension ("a01.mov" gives 1,
// "a10.mov" 10); none when there are none.
std::optional<unsigned long long> VideoPartNumber(std::string_view name);

// The ".mov" sources (extension in exactly that case) of a chapter in part-number order; sources of
// equal number, and sources without one after all numbered ones, keep their order.
std::vector<std::string> SortVideoSources(const std::vector<std::string>& sourceNames);

class VideoLesson {
public:
    explicit VideoLesson(platform::media::MediaPlayer& player);
    // Closes the movie when one is open.
    ~VideoLesson();
    VideoLesson(const VideoLesson&) = delete;
    VideoLesson& operator=(const VideoLesson&) = delete;

    // "duration N", "pos N" (N whole seconds), "play", "pause", "fullscreen", "normalscreen", "close".
    records::TSendOut OnSendOut;

    // The file name of a chapter source inside the folder of StartPlayVideo(sources, path). Without
    // one, a source is found under its own name when that is a plain file name.
    std::function<std::optional<std::string>(std::string_view sourceName)> SourceFileName;
    // Whether a file is there; a regular file test unless replaced.
    std::function<bool(const std::string& path)> FileExists;

    // What the frame shows, called when it changes.
    std::function<void()> OnStateChanged;
    // The forward, the backward and the "press again" marks fade in and out.
    std::function<void()> OnForwardTip;
    std::function<void()> OnBackwardTip;
    std::function<void()> OnExitTip;
    // The picture is due for a repaint (a paused movie).
    std::function<void()> OnRepaint;

    // Opens and plays a file or a stream name; a movie that cannot be opened plays nothing and
    // reports nothing.
    void StartPlayVideo(const std::string& fileName);
    // Plays a memory stream; postFix (".mov") tells the kind. Without a stream nothing happens.
    void StartPlayVideo(std::shared_ptr<const platform::MemoryStream> stream, const std::string& postFix);
    // Plays a chapter's ".mov" sources from the folder path, one after the other in part order.
    void StartPlayVideo(const std::vector<std::string>& sourceNames, const std::string& path);

    // Seeks to value seconds and plays.
    void SetPlayProgress(double value);
    // The seek bar's "pos N".
    void SeekBarMessage(const std::string& Msg);
    // The play/pause toggle (the pause button, a click on the picture or on the play mark). After the
    // lesson's end it plays the lesson again from its start.
    void TogglePlay();
    // A double click on the picture: flips full screen and undoes the toggle of its first click.
    void ToggleScreen();
    // Esc: back to the normal screen from full screen ("normalscreen"), the play state as it was; false
    // when not in full screen.
    bool LeaveFullScreen();
    void StepForward();
    void StepBackward();
    // The player's playback-finished event.
    void PlaybackFinished();
    // The 500 ms progress tick, while updateTimeOn.
    void UpdateTimeTick();
    // The 1 s idle tick, while dissolveOn: after five ticks without pointer movement the control bar
    // goes below the frame.
    void DissolveTick();
    // Pointer movement over the picture.
    void PointerMoved();
    // The second press closes; the first shows "press again".
    void BackPress();
    // Closes at once and forgets the parts.
    void Back();

    // State the frame shows.
    bool updateTimeOn() const { return updateTimeOn_; }
    bool dissolveOn() const { return dissolveOn_; }
    bool barBelow() const { return barBelow_; }
    bool playMarkShown() const { return playMarkShown_; }
    bool pauseEnabled() const { return pauseEnabled_; }
    int screenStatus() const { return screenStatus_; }
    int backPressCount() const { return backPressCount_; }
    const std::vector<std::string>& sources() const { return sources_; }
    int currentSourceIndex() const { return currentSourceIndex_; }

private:
    void send(std::string text);
    void changed();
    std::optional<std::string> partFile(std::size_t index) const;
    bool fileExists(const std::string& path) const;
    // The lesson ended and the student plays it again: from the start of its first part.
    void startAgain();

    platform::media::MediaPlayer& player_;
    platform::media::StreamRegistration stream_;
    std::vector<std::string> sources_;
    std::string sourcePath_;
    int currentSourceIndex_ = 0;
    int backPressCount_ = 0;
    int dissolveCount_ = 0;
    int screenStatus_ = 0;
    bool updateTimeOn_ = false;
    bool dissolveOn_ = false;
    bool barBelow_ = false;
    bool playMarkShown_ = false;
    bool pauseEnabled_ = true;
    // Played to its end (the last part, or a part before a missing one), and not moved since.
    bool ended_ = false;
};

}  // namespace client::study
