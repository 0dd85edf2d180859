// The video lesson's logic against a fake player: part order, the next part on the end of one, the
// toggle, steps, seeking, full screen, progress reports and the two-press close.
#include "client/study/VideoLesson.h"

#include <gtest/gtest.h>

#include <set>

#include "client/services/TLogger.h"
#include "platform/media/MediaDecoder.h"
#include "platform/media/MediaStreams.h"

namespace {

using client::study::SortVideoSources;
using client::study::VideoLesson;
using client::study::VideoPartNumber;

class FakePlayer final : public platform::media::MediaPlayer {
public:
    void OpenMovie(const std::string& name, bool startPaused, bool) override
    {
        opened.push_back(name);
        if (refuse.count(name) != 0 || (name.rfind("stream:", 0) == 0 && !streamThere(name))) {
            open = false;
            throw platform::media::MediaError("cannot open");
        }
        open = true;
        paused = startPaused;
        position = 0;
    }
    void Play() override { paused = open ? false : paused; }
    void Pause() override { paused = open ? true : paused; }
    void CloseMovie() override
    {
        open = false;
        paused = false;
        ++closes;
    }
    double Position() const override { return open ? position : 0; }
    void SetPosition(double seconds) override
    {
        if (open)
            position = seconds;
        seeks.push_back(seconds);
    }
    double Duration() const override { return open ? duration : 0; }
    bool Paused() const override { return paused; }
    bool Playing() const override { return open; }

    static bool streamThere(const std::string& name)
    {
        const auto parsed = platform::media::parseStreamName(name);
        return parsed && platform::media::MediaStreams::instance().find(parsed->id) != nullptr;
    }

    std::vector<std::string> opened;
    std::set<std::string> refuse;
    std::vector<double> seeks;
    bool open = false;
    bool paused = false;
    double position = 0;
    double duration = 100.4;
    int closes = 0;
};

struct Lesson {
    Lesson()
    {
        lesson.OnSendOut = [this](std::string& msg) { sent.push_back(msg); };
        lesson.FileExists = [this](const std::string& path) { return files.count(path) != 0; };
    }
    FakePlayer player;
    VideoLesson lesson{player};
    std::vector<std::string> sent;
    std::set<std::string> files;
};

TEST(VideoLesson, PartNumbersAndOrder)
{
    EXPECT_EQ(VideoPartNumber("a01.mov"), 1u);
    EXPECT_EQ(VideoPartNumber("a10.mov"), 10u);
    EXPECT_EQ(VideoPartNumber("x0109.mov"), 109u);
    EXPECT_EQ(VideoPartNumber("第三课03.mov"), 3u);
    EXPECT_FALSE(VideoPartNumber("第3课.mov"));
    EXPECT_FALSE(VideoPartNumber("intro.mov"));
    EXPECT_FALSE(VideoPartNumber("a99999999999999999999999.mov"));

    struct Case {
        std::vector<std::string> names;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {{"a03.mov", "a01.mov", "a02.mov"}, {"a01.mov", "a02.mov", "a03.mov"}},
        {{"a11.mov", "a09.mov", "a10.mov"}, {"a09.mov", "a10.mov", "a11.mov"}},
        {{"x0201.mov", "x0109.mov"}, {"x0109.mov", "x0201.mov"}},
        // Only ".mov" in that very case; a practice package or ".dat" part listed first is no part.
        {{"q.exercise", "b02.mov", "b01.MOV", "c.dat", "b01.mov"}, {"b01.mov", "b02.mov"}},
        // Unnumbered parts follow the numbered ones in list order; equal numbers keep theirs.
        {{"end.mov", "b2.mov", "start.mov", "a2.mov", "a1.mov"}, {"a1.mov", "b2.mov", "a2.mov", "end.mov", "start.mov"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SortVideoSources(c.names), c.order);
}

TEST(VideoLesson, OpeningReportsTheRoundedDurationAndStartsTheTimers)
{
    Lesson t;
    int changes = 0;
    t.lesson.OnStateChanged = [&] { ++changes; };
    t.lesson.StartPlayVideo("/lessons/a.mov");
    EXPECT_EQ(t.player.opened, std::vector<std::string>{"/lessons/a.mov"});
    EXPECT_FALSE(t.player.paused);
    EXPECT_EQ(t.sent, std::vector<std::string>{"duration 100"});
    EXPECT_TRUE(t.lesson.updateTimeOn());
    EXPECT_TRUE(t.lesson.dissolveOn());
    EXPECT_FALSE(t.lesson.barBelow());
    EXPECT_GT(changes, 0);

    // A movie that cannot be opened plays nothing and reports nothing.
    Lesson failing;
    failing.player.refuse.insert("bad.mov");
    failing.lesson.StartPlayVideo("bad.mov");
    EXPECT_TRUE(failing.sent.empty());
    EXPECT_FALSE(failing.player.Playing());
    EXPECT_FALSE(failing.lesson.updateTimeOn());
}

TEST(VideoLesson, OpeningIsLoggedStepByStep)
{
    std::vector<std::string> lines;
    auto* logger = client::TLogger::GetInstance();
    logger->SetSink([&](const std::string& line) { lines.push_back(line); });
    logger->SetDebug(true);
    Lesson t;
    t.lesson.StartPlayVideo("a.mov");
    logger->SetDebug(false);
    logger->SetSink({});
    ASSERT_EQ(lines.size(), 4u);
    for (int step = 1; step <= 4; ++step) {
        EXPECT_EQ(lines[static_cast<std::size_t>(step - 1)].rfind("videoPlayF", 0), 0u);
        EXPECT_NE(lines[static_cast<std::size_t>(step - 1)].find("StartPlayVideo-" + std::to_string(step)), std::string::npos);
    }
}

TEST(VideoLesson, PlaysAMemoryStreamByItsRegisteredName)
{
    Lesson t;
    t.lesson.StartPlayVideo(std::shared_ptr<const platform::MemoryStream>(), ".mov");
    EXPECT_TRUE(t.player.opened.empty());

    t.lesson.StartPlayVideo(std::make_shared<platform::MemoryStream>(std::string("movie")), ".mov");
    ASSERT_EQ(t.player.opened.size(), 1u);
    const auto name = platform::media::parseStreamName(t.player.opened[0]);
    ASSERT_TRUE(name);
    EXPECT_EQ(name->extension, ".mov");
    EXPECT_EQ(t.sent, std::vector<std::string>{"duration 100"});
    // The registration ends once the player has the bytes.
    EXPECT_EQ(platform::media::MediaStreams::instance().find(name->id), nullptr);
}

TEST(VideoLesson, PartsPlayOneAfterTheOtherUnderTheirFileNames)
{
    Lesson t;
    t.lesson.SourceFileName = [](std::string_view name) { return "enc_" + std::string(name); };
    t.files = {"/data/enc_a01.mov", "/data/enc_a02.mov", "/data/enc_a03.mov"};
    t.lesson.StartPlayVideo({"a03.mov", "a01.mov", "x.exercise", "a02.mov"}, "/data");
    EXPECT_EQ(t.player.opened, std::vector<std::string>{"/data/enc_a01.mov"});

    t.lesson.PlaybackFinished();
    t.lesson.PlaybackFinished();
    EXPECT_EQ(t.player.opened,
              (std::vector<std::string>{"/data/enc_a01.mov", "/data/enc_a02.mov", "/data/enc_a03.mov"}));
    EXPECT_EQ(t.player.closes, 2);
    EXPECT_EQ(t.lesson.currentSourceIndex(), 2);

    // The end of the last part shows the lesson paused.
    t.sent.clear();
    t.lesson.PlaybackFinished();
    EXPECT_EQ(t.sent, std::vector<std::string>{"pause"});
    EXPECT_TRUE(t.lesson.playMarkShown());
}

TEST(VideoLesson, AMissingPartEndsTheLesson)
{
    Lesson t;
    t.files = {"/data/a01.mov"};
    t.lesson.StartPlayVideo({"a01.mov", "a02.mov"}, "/data/");
    EXPECT_EQ(t.player.opened, std::vector<std::string>{"/data/a01.mov"});
    t.sent.clear();
    t.lesson.PlaybackFinished();
    EXPECT_EQ(t.player.opened.size(), 1u);
    EXPECT_EQ(t.sent, std::vector<std::string>{"pause"});

    // Without the first part nothing opens; names that would leave the folder are never opened.
    Lesson missing;
    missing.lesson.StartPlayVideo({"a01.mov"}, "/data");
    Lesson escaping;
    escaping.files = {"/data/../x.mov", "/data/sub/x.mov"};
    escaping.lesson.StartPlayVideo({"../x.mov"}, "/data");
    escaping.lesson.StartPlayVideo({"sub/x.mov"}, "/data");
    EXPECT_TRUE(missing.player.opened.empty());
    EXPECT_TRUE(escaping.player.opened.empty());
}

TEST(VideoLesson, ASingleMovieEndsPaused)
{
    Lesson t;
    t.lesson.StartPlayVideo("a.mov");
    t.sent.clear();
    t.lesson.PlaybackFinished();
    EXPECT_EQ(t.sent, std::vector<std::string>{"pause"});
    EXPECT_TRUE(t.player.paused);
}

TEST(VideoLesson, ToggleStepsAndSeeking)
{
    Lesson t;
    t.lesson.TogglePlay();  // nothing open
    EXPECT_TRUE(t.sent.empty());

    t.lesson.StartPlayVideo("a.mov");
    t.sent.clear();
    t.lesson.TogglePlay();
    EXPECT_TRUE(t.player.paused);
    EXPECT_TRUE(t.lesson.playMarkShown());
    EXPECT_FALSE(t.lesson.pauseEnabled());
    t.lesson.TogglePlay();
    EXPECT_FALSE(t.player.paused);
    EXPECT_FALSE(t.lesson.playMarkShown());
    EXPECT_EQ(t.sent, (std::vector<std::string>{"pause", "play"}));

    int tips = 0;
    t.lesson.OnForwardTip = [&] { ++tips; };
    t.lesson.OnBackwardTip = [&] { ++tips; };
    t.player.position = 3;
    t.lesson.StepBackward();
    EXPECT_EQ(t.player.position, 0);
    t.player.position = t.player.duration - 2;
    t.lesson.StepForward();
    EXPECT_EQ(t.player.position, t.player.duration);
    t.player.position = 40;
    t.lesson.StepForward();
    t.lesson.StepForward();  // reads the position it has just set
    EXPECT_EQ(t.player.position, 50);
    EXPECT_EQ(tips, 4);

    t.lesson.TogglePlay();  // paused
    t.lesson.SeekBarMessage("pos 65");
    EXPECT_EQ(t.player.position, 65);
    EXPECT_FALSE(t.player.paused);
    EXPECT_FALSE(t.lesson.playMarkShown());
    EXPECT_TRUE(t.lesson.updateTimeOn());
    for (const char* ignored : {"pos", "pos x", "po 5", "pos nan", "close"})
        t.lesson.SeekBarMessage(ignored);
    EXPECT_EQ(t.player.position, 65);
}

TEST(VideoLesson, ProgressIsReportedOnlyWhilePlaying)
{
    Lesson t;
    int repaints = 0;
    t.lesson.OnRepaint = [&] { ++repaints; };
    t.lesson.UpdateTimeTick();
    t.lesson.StartPlayVideo("a.mov");
    t.sent.clear();
    t.player.position = 12.6;
    t.lesson.UpdateTimeTick();
    EXPECT_EQ(t.sent, std::vector<std::string>{"pos 13"});
    t.lesson.TogglePlay();
    t.sent.clear();
    t.lesson.UpdateTimeTick();
    EXPECT_TRUE(t.sent.empty());
    EXPECT_EQ(repaints, 1);
}

TEST(VideoLesson, DoubleClickFlipsTheScreenAndKeepsThePlayState)
{
    Lesson t;
    t.lesson.StartPlayVideo("a.mov");
    t.sent.clear();
    // The double click's first click toggled.
    t.lesson.TogglePlay();
    t.lesson.ToggleScreen();
    EXPECT_FALSE(t.player.paused);
    EXPECT_EQ(t.lesson.screenStatus(), 1);
    t.lesson.TogglePlay();
    t.lesson.ToggleScreen();
    EXPECT_FALSE(t.player.paused);
    EXPECT_EQ(t.sent, (std::vector<std::string>{"pause", "play", "fullscreen", "pause", "play", "normalscreen"}));

    // Esc leaves full screen as it is, playing or paused; outside full screen it is not the lesson's.
    t.lesson.TogglePlay();
    t.lesson.ToggleScreen();
    t.lesson.TogglePlay();  // paused
    t.sent.clear();
    EXPECT_TRUE(t.lesson.LeaveFullScreen());
    EXPECT_EQ(t.sent, std::vector<std::string>{"normalscreen"});
    EXPECT_TRUE(t.player.paused);
    EXPECT_EQ(t.lesson.screenStatus(), 0);
    EXPECT_FALSE(t.lesson.LeaveFullScreen());
    EXPECT_EQ(t.sent.size(), 1u);
}

// Played to its end, the lesson plays again from its start when the student presses play (from its
// first part when it has several); moved elsewhere after the end, it plays from there. Play used to
// show "playing" at the end, with nothing to play until a seek.
TEST(VideoLesson, PlayAfterTheEndStartsTheLessonAgain)
{
    const auto playedToItsEnd = [](Lesson& t) {
        t.lesson.StartPlayVideo("a.mov");
        t.player.position = t.player.duration;
        t.lesson.PlaybackFinished();
        t.sent.clear();
    };
    Lesson single;
    playedToItsEnd(single);
    single.lesson.TogglePlay();
    EXPECT_EQ(single.player.seeks, std::vector<double>{0});
    EXPECT_FALSE(single.player.paused);
    EXPECT_EQ(single.sent, std::vector<std::string>{"play"});
    EXPECT_FALSE(single.lesson.playMarkShown());

    Lesson parts;
    parts.files = {"/d/a01.mov", "/d/a02.mov"};
    parts.lesson.StartPlayVideo({"a01.mov", "a02.mov"}, "/d");
    parts.lesson.PlaybackFinished();
    parts.lesson.PlaybackFinished();
    parts.lesson.TogglePlay();
    EXPECT_EQ(parts.player.opened, (std::vector<std::string>{"/d/a01.mov", "/d/a02.mov", "/d/a01.mov"}));
    EXPECT_FALSE(parts.player.paused);
    EXPECT_EQ(parts.lesson.currentSourceIndex(), 0);
    // The first part ends into the second again.
    parts.lesson.PlaybackFinished();
    EXPECT_EQ(parts.player.opened.back(), "/d/a02.mov");

    // Ended on the first part, the second being missing: the part open plays again from its start.
    Lesson missing;
    missing.files = {"/d/a01.mov"};
    missing.lesson.StartPlayVideo({"a01.mov", "a02.mov"}, "/d");
    missing.lesson.PlaybackFinished();
    missing.lesson.TogglePlay();
    EXPECT_EQ(missing.player.opened, std::vector<std::string>{"/d/a01.mov"});
    EXPECT_EQ(missing.player.seeks, std::vector<double>{0});
    EXPECT_FALSE(missing.player.paused);

    Lesson stepped;
    playedToItsEnd(stepped);
    stepped.lesson.StepBackward();
    stepped.lesson.TogglePlay();
    EXPECT_EQ(stepped.player.seeks, std::vector<double>{stepped.player.duration - 5});
    EXPECT_FALSE(stepped.player.paused);
}

TEST(VideoLesson, TheControlBarGoesAfterFiveIdleTicks)
{
    Lesson t;
    t.lesson.StartPlayVideo("a.mov");
    for (int i = 0; i < 4; ++i)
        t.lesson.DissolveTick();
    EXPECT_FALSE(t.lesson.barBelow());
    t.lesson.PointerMoved();
    for (int i = 0; i < 4; ++i)
        t.lesson.DissolveTick();
    EXPECT_FALSE(t.lesson.barBelow());
    t.lesson.DissolveTick();
    EXPECT_TRUE(t.lesson.barBelow());
    t.lesson.PointerMoved();
    EXPECT_FALSE(t.lesson.barBelow());
}

TEST(VideoLesson, BackPressClosesOnTheSecondPressAndBackAtOnce)
{
    Lesson t;
    int exitTips = 0;
    t.lesson.OnExitTip = [&] { ++exitTips; };
    t.lesson.StartPlayVideo("a.mov");
    t.lesson.TogglePlay();
    t.lesson.ToggleScreen();  // full screen
    t.sent.clear();
    t.lesson.BackPress();
    EXPECT_EQ(exitTips, 1);
    EXPECT_TRUE(t.player.Playing());
    EXPECT_TRUE(t.sent.empty());
    t.lesson.BackPress();
    EXPECT_FALSE(t.player.Playing());
    EXPECT_EQ(t.sent, std::vector<std::string>{"close"});
    EXPECT_FALSE(t.lesson.updateTimeOn());
    EXPECT_FALSE(t.lesson.dissolveOn());
    EXPECT_FALSE(t.lesson.playMarkShown());
    EXPECT_EQ(t.lesson.screenStatus(), 0);
    EXPECT_EQ(t.lesson.backPressCount(), 0);

    t.files = {"/d/a01.mov", "/d/a02.mov"};
    t.lesson.StartPlayVideo({"a01.mov", "a02.mov"}, "/d");
    t.sent.clear();
    t.lesson.Back();
    EXPECT_EQ(t.sent, std::vector<std::string>{"close"});
    EXPECT_TRUE(t.lesson.sources().empty());
    EXPECT_EQ(exitTips, 1);
    // With the parts forgotten, an end event only toggles (nothing is open).
    t.lesson.PlaybackFinished();
    EXPECT_EQ(t.player.opened.back(), "/d/a01.mov");
}

}  // namespace
