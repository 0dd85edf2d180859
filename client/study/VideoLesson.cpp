/*
 * Drives one media player through a video lesson and reports each change twice: as a text message
 * through OnSendOut for the dashboard, and through OnStateChanged for the frame that draws the
 * flags. A chapter's ".mov" parts are sorted by part number once. PlaybackFinished then moves
 * currentSourceIndex_ on and opens the next part found on disk; when there is none, it leaves the
 * lesson paused with ended_ set. ended_ changes what TogglePlay does: after the end it restarts
 * from the first part instead of resuming. The idle count, advanced by DissolveTick and reset by
 * PointerMoved, decides whether the control bar sits below the frame.
 */
#include "client/study/VideoLesson.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>

#include "client/services/TLogger.h"

namespace client::study {

namespace {

// Only sources with exactly this extension, in this case, count as parts.
constexpr std::string_view MovieExtension = ".mov";
// Each step moves this many seconds; StepForward clamps at the duration and StepBackward at zero.
constexpr double StepSeconds = 5;
// With the 1 s idle tick, the bar goes below after five seconds without pointer movement.
constexpr int DissolveTicks = 5;

void log(const void* instance, std::string_view text)
{
    // Nothing is logged when no logger instance exists.
    if (auto* logger = client::TLogger::GetInstance())
        logger->d("videoPlayF", instance, text);
}

std::string_view extensionOf(std::string_view name)
{
    // The last dot decides, so "a.b.mov" gives ".mov"; a name without a dot has no extension and
    // is never a part.
    const auto dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view{} : name.substr(dot);
}

// A name that stays inside the folder it is joined to.
bool isPlainFileName(std::string_view name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        // Any separator of either kind, or any control character, refuses the name.
        return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    });
}

}  // namespace

std::optional<unsigned long long> VideoPartNumber(std::string_view name)
{
    const auto dot = name.rfind('.');
    std::string_view stem = dot == std::string_view::npos ? name : name.substr(0, dot);
    std::size_t start = stem.size();
    // Digits are counted back from the end of the stem: "a01.mov" has stem "a01" and digits "01",
    // giving 1, while "a1b.mov" ends in "b" and has no number.
    while (start > 0 && stem[start - 1] >= '0' && stem[start - 1] <= '9')
        --start;
    unsigned long long number = 0;
    const auto digits = stem.substr(start);
    if (digits.empty())
        return std::nullopt;
    // A run too long for unsigned long long makes from_chars fail, and the source then sorts as
    // unnumbered.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc{} || end != digits.data() + digits.size())
        return std::nullopt;  // more digits than a number holds
    return number;
}

std::vector<std::string> SortVideoSources(const std::vector<std::string>& sourceNames)
{
    std::vector<std::string> movies;
    for (const std::string& name : sourceNames)
        if (extensionOf(name) == MovieExtension)
            movies.push_back(name);
    // Numbered sources come before unnumbered ones, and two unnumbered sources compare equal, so
    // stable_sort keeps their input order: "b2", "x", "a1" become "a1", "b2", "x".
    std::stable_sort(movies.begin(), movies.end(), [](const std::string& a, const std::string& b) {
        const auto na = VideoPartNumber(a);
        const auto nb = VideoPartNumber(b);
        if (na && nb)
            return *na < *nb;
        return na.has_value() && !nb.has_value();
    });
    return movies;
}

VideoLesson::VideoLesson(platform::media::MediaPlayer& player) : player_(player) {}

VideoLesson::~VideoLesson()
{
    if (player_.Playing())
        player_.CloseMovie();
}

void VideoLesson::send(std::string text)
{
    // The handler is copied and the copy is called, so a handler that replaces OnSendOut while it
    // runs does not destroy the function being called.
    auto handler = OnSendOut;
    if (handler)
        handler(text);
}

void VideoLesson::changed()
{
    auto handler = OnStateChanged;
    if (handler)
        handler();
}

bool VideoLesson::fileExists(const std::string& path) const
{
    // A FileExists hook replaces the filesystem test; with the error_code overload, a failing test
    // counts as absent instead of throwing.
    if (FileExists)
        return FileExists(path);
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

std::optional<std::string> VideoLesson::partFile(std::size_t index) const
{
    if (index >= sources_.size())
        return std::nullopt;
    const std::string& name = sources_[index];
    std::optional<std::string> file;
    // The hook's answer must be a plain name as well, so neither route appends a separator-bearing
    // name to the folder.
    if (SourceFileName)
        file = SourceFileName(name);
    else if (isPlainFileName(name))
        file = name;
    if (!file || !isPlainFileName(*file))
        return std::nullopt;
    std::string path = sourcePath_;
    // A slash is added only when the folder lacks one: "lessons" and "a01.mov" give
    // "lessons/a01.mov"; an empty folder leaves the bare name.
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path + *file;
}

void VideoLesson::StartPlayVideo(const std::string& fileName)
{
    try {
        log(this, "StartPlayVideo-1");
        ended_ = false;
        // If OpenMovie throws, the flags below keep their old values, but changed() still runs
        // after the catch.
        player_.OpenMovie(fileName, false, true);
        log(this, "StartPlayVideo-2");
        // A new movie plays: the panel shows it playing, whatever the last one did.
        playMarkShown_ = false;
        pauseEnabled_ = true;
        // The duration is rounded to whole seconds, so 12.6 s sends "duration 13".
        send("duration " + std::to_string(std::lround(player_.Duration())));
        log(this, "StartPlayVideo-3");
        updateTimeOn_ = true;
        dissolveCount_ = 0;
        dissolveOn_ = true;
        // A new movie puts the bar back in the frame and restarts the idle count.
        barBelow_ = false;
        log(this, "StartPlayVideo-4");
    } catch (const std::exception& error) {
        log(this, std::string("StartPlayVideo failed: ") + error.what());
    }
    changed();
}

void VideoLesson::StartPlayVideo(std::shared_ptr<const platform::MemoryStream> stream, const std::string& postFix)
{
    if (stream == nullptr)
        return;
    // The player keeps the bytes while the movie is open; the registration only has to last until then.
    if (player_.Playing())
        player_.CloseMovie();
    stream_ = platform::media::StreamRegistration(std::move(stream));
    // The registration's name for postFix takes the same path as a file name, so a failed open is
    // logged there.
    StartPlayVideo(stream_.name(postFix));
    stream_.reset();
}

void VideoLesson::StartPlayVideo(const std::vector<std::string>& sourceNames, const std::string& path)
{
    sources_ = SortVideoSources(sourceNames);
    sourcePath_ = path;
    currentSourceIndex_ = 0;
    // Playback starts only when the first sorted part maps to a file that exists; otherwise the
    // sources are kept but nothing plays.
    if (auto file = partFile(0); file && fileExists(*file))
        StartPlayVideo(*file);
}

void VideoLesson::SetPlayProgress(double value)
{
    ended_ = false;
    // The player is paused around the seek and then played whatever its state was before, so
    // seeking in a paused lesson resumes it.
    player_.Pause();
    player_.SetPosition(value);
    player_.Play();
    updateTimeOn_ = true;
    playMarkShown_ = false;
    changed();
}

void VideoLesson::SeekBarMessage(const std::string& Msg)
{
    // Only messages that begin with "pos " are taken; rfind at position 0 tests that prefix.
    if (Msg.rfind("pos ", 0) != 0)
        return;
    const auto blank = Msg.find(' ');
    const char* first = Msg.data() + blank + 1;
    const char* last = Msg.data() + Msg.size();
    // The number starts after the first blank and any further blanks, and text after it is
    // ignored: "pos   42x" seeks to 42 s.
    while (first < last && *first == ' ')
        ++first;
    double seconds = 0;
    const auto [end, error] = std::from_chars(first, last, seconds);
    // An empty, unparsable, infinite or NaN value leaves the player untouched.
    if (error != std::errc{} || end == first || !std::isfinite(seconds))
        return;
    updateTimeOn_ = false;
    SetPlayProgress(seconds);
    updateTimeOn_ = true;
    changed();
}

void VideoLesson::TogglePlay()
{
    // Without an open movie, the toggle changes nothing and sends nothing.
    if (!player_.Playing())
        return;
    if (player_.Paused()) {
        // A paused lesson that has ended restarts through startAgain instead of resuming at its
        // end.
        if (ended_)
            startAgain();
        else
            player_.Play();
        pauseEnabled_ = true;
        playMarkShown_ = false;
        changed();
        send("play");
    } else {
        player_.Pause();
        pauseEnabled_ = false;
        playMarkShown_ = true;
        changed();
        send("pause");
    }
}

void VideoLesson::startAgain()
{
    ended_ = false;
    if (!sources_.empty()) {
        // The end of a part has moved the index past it: the part open is the one before.
        const bool onFirstPart = currentSourceIndex_ <= 1;
        currentSourceIndex_ = 0;
        // With one part, the end moves the index to 1, which counts as the first part, so the open
        // movie is rewound. With three parts, the index reaches 3 and part 0 is reopened. If part
        // 0's file is gone, whatever part is open is rewound.
        if (!onFirstPart) {
            if (auto first = partFile(0); first && fileExists(*first)) {
                // updateTimeOn_ stays off across the close; StartPlayVideo turns it on again after
                // a successful open.
                updateTimeOn_ = false;
                player_.CloseMovie();
                StartPlayVideo(*first);
                return;
            }
        }
    }
    player_.SetPosition(0);
    player_.Play();
}

bool VideoLesson::LeaveFullScreen()
{
    // screenStatus_ is 1 in full screen and 0 otherwise; the play state is left as it is.
    if (screenStatus_ != 1)
        return false;
    screenStatus_ = 0;
    send("normalscreen");
    return true;
}

void VideoLesson::ToggleScreen()
{
    std::string message;
    if (screenStatus_ == 0) {
        screenStatus_ = 1;
        message = "fullscreen";
    } else {
        screenStatus_ = 0;
        message = "normalscreen";
    }
    // TogglePlay runs between the flip and the message, undoing the play or pause from the double
    // click's first click; with no movie open the screen still flips.
    TogglePlay();
    send(message);
}

void VideoLesson::StepForward()
{
    // Clearing ended_ makes a later toggle resume from the new position instead of restarting the
    // lesson.
    ended_ = false;
    auto tip = OnForwardTip;
    if (tip)
        tip();
    // At 3 s of a 10 s movie this goes to 8 s, and at 7 s to 10 s.
    player_.SetPosition(std::min(player_.Position() + StepSeconds, player_.Duration()));
}

void VideoLesson::StepBackward()
{
    ended_ = false;
    auto tip = OnBackwardTip;
    if (tip)
        tip();
    // From 3 s this goes to 0 rather than to -2.
    player_.SetPosition(std::max(player_.Position() - StepSeconds, 0.0));
}

void VideoLesson::PlaybackFinished()
{
    try {
        // A single movie or stream is paused at its end and marked ended, so the next toggle
        // starts it again.
        if (sources_.empty()) {
            TogglePlay();
            ended_ = true;
            return;
        }
        // The index moves past the finished part before the next one is looked up; startAgain
        // depends on this offset.
        ++currentSourceIndex_;
        const auto file = partFile(static_cast<std::size_t>(currentSourceIndex_));
        if (file)
            log(this, "AVPlayer1PlaybackFinished--fileName:" + *file);
        if (file && fileExists(*file)) {
            updateTimeOn_ = false;
            player_.CloseMovie();
            StartPlayVideo(*file);
            return;
        }
        // The last part has ended, or the next one is missing: the panel shows the lesson paused.
        TogglePlay();
        ended_ = true;
    } catch (const std::exception& error) {
        log(this, std::string("AVPlayer1PlaybackFinished failed: ") + error.what());
    }
}

void VideoLesson::UpdateTimeTick()
{
    if (!player_.Playing())
        return;
    // A playing movie reports its rounded position on each tick; a paused one only asks for a
    // repaint.
    if (!player_.Paused()) {
        send("pos " + std::to_string(std::lround(player_.Position())));
    } else {
        auto repaint = OnRepaint;
        if (repaint)
            repaint();
    }
}

void VideoLesson::DissolveTick()
{
    // Once the bar is below, the count stays as it is until PointerMoved brings the bar back.
    if (barBelow_)
        return;
    // The fifth tick moves the bar below and resets the count.
    if (++dissolveCount_ >= DissolveTicks) {
        barBelow_ = true;
        dissolveCount_ = 0;
        changed();
    }
}

void VideoLesson::PointerMoved()
{
    log(this, "Rectangle3MouseMove");
    // Any movement restarts the idle count, but changed() runs only when the bar actually comes
    // back.
    dissolveCount_ = 0;
    if (barBelow_) {
        barBelow_ = false;
        changed();
    }
}

void VideoLesson::BackPress()
{
    // The count is reset only when the lesson closes, so two presses far apart in time still close
    // it.
    ++backPressCount_;
    if (backPressCount_ >= 2) {
        if (player_.Playing())
            player_.CloseMovie();
        updateTimeOn_ = false;
        backPressCount_ = 0;
        ended_ = false;
        playMarkShown_ = false;
        dissolveOn_ = false;
        // The dashboard puts a closed lesson back in its normal layer.
        screenStatus_ = 0;
        changed();
        send("close");
    } else {
        auto tip = OnExitTip;
        if (tip)
            tip();
    }
}

void VideoLesson::Back()
{
    sources_.clear();
    sourcePath_.clear();
    currentSourceIndex_ = 0;
    // Setting the count to 1 makes the BackPress that follows count as the second press, so the
    // lesson closes at once after its parts are forgotten.
    backPressCount_ = 1;
    BackPress();
}

}  // namespace client::study
