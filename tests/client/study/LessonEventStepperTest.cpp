#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "client/study/LessonEventStepper.h"
#include "platform/core/Stream.h"
#include "tools/fixtures/TimedEventWriter.h"

namespace {

using client::study::LessonEventStepper;
using client::study::LessonStep;
using client::study::TAuEventList;

// A list of events at the given times, each pointing at its own time as frame offset, and a stepper
// over it.
struct Lesson {
    explicit Lesson(const std::vector<std::uint32_t>& times)
    {
        fixtures::TimedEventListSpec spec;
        for (std::size_t k = 0; k < times.size(); ++k)
            spec.events.push_back({static_cast<std::int32_t>(k + 1), times[k], times[k]});
        platform::MemoryStream stream(fixtures::timedEventListBytes(spec));
        events.LoadFromStream(stream);
        stepper.reset(&events);
    }
    TAuEventList events;
    LessonEventStepper stepper;
};

// What a step shows: "-" stay, "start", or the shown event's time.
std::string shown(const LessonStep& step)
{
    if (!step.change)
        return "-";
    return step.event ? std::to_string(step.event->TimePoint) : "start";
}

// The board after each 200 ms tick from from up to and including end.
std::vector<std::string> run(Lesson& lesson, std::uint32_t from, std::uint32_t end)
{
    std::vector<std::string> out;
    for (std::uint32_t t = from; t <= end; t += 200)
        out.push_back(shown(lesson.stepper.step(t, false)));
    return out;
}

TEST(LessonEventStepper, FirstFrameIsTheLatestEventNearTheFirstStepThatReachesIt)
{
    struct Case {
        std::vector<std::uint32_t> times;
        std::string first;
    };
    const Case cases[] = {
        {{0, 2000, 4000}, "0"},
        {{3, 7, 30}, "7"},            // the step at 5 ms reaches 3 and 7
        {{40, 52, 60}, "40"},         // the step at 30 ms reaches 40 only
        {{60010, 70000}, "60010"},    // the last step, 60000 ms, still reaches it
        {{60011, 70000}, "start"},
        {{}, "start"},
        {{4000}, "4000"},  // a single event, on which the cursor rests already
    };
    for (const Case& c : cases) {
        Lesson lesson(c.times);
        EXPECT_EQ(shown(lesson.stepper.first()), c.first) << c.times.size() << " events from " << (c.times.empty() ? 0 : c.times[0]);
    }
}

TEST(LessonEventStepper, RunningClockTakesOneEventATick)
{
    Lesson lesson({0, 100, 200, 1000, 1050});
    EXPECT_EQ(shown(lesson.stepper.first()), "0");
    EXPECT_EQ(run(lesson, 200, 1400), (std::vector<std::string>{"100", "200", "-", "-", "1000", "1050", "-"}));
}

TEST(LessonEventStepper, RunningClockLandsWhenOneEventATickLeavesTheBoardATickBehindOrAhead)
{
    constexpr std::uint32_t tick = 200;
    // Events closer together than a tick still come one a tick.
    Lesson close({0, 100, 200, 1000, 1050});
    close.stepper.first();
    std::vector<std::string> board;
    for (std::uint32_t t = 200; t <= 1400; t += tick)
        board.push_back(shown(close.stepper.step(t, false, tick)));
    EXPECT_EQ(board, (std::vector<std::string>{"100", "200", "-", "-", "1000", "1050", "-"}));

    // A clock that jumped on (the main thread was busy) or went back lands on the event it reached.
    struct Case {
        std::uint32_t t;
        const char* board;
    };
    const Case cases[] = {
        {200, "-"}, {400, "300"},
        {1100, "600"},   // 900 is due for just a tick: one step
        {1350, "1100"},  // one step to 900 would leave 1000 due for longer than a tick
        {1550, "-"},
        {250, "0"},      // back, without a seek
        {650, "300"}, {850, "600"},
    };
    Lesson lesson({0, 300, 600, 900, 1000, 1100, 3000});
    lesson.stepper.first();
    for (const Case& c : cases)
        EXPECT_EQ(shown(lesson.stepper.step(c.t, false, tick)), c.board) << c.t;
}

TEST(LessonEventStepper, LateFirstEventOffTheTicksIsShownWhenTheClockReachesIt)
{
    Lesson lesson({61050, 62000});
    EXPECT_EQ(shown(lesson.stepper.first()), "start");
    std::vector<std::string> board = run(lesson, 200, 62400);
    const std::vector<std::string> tail(board.end() - 8, board.end());
    // Ticks 61000 to 62400: the first event once the clock passed it, then the next.
    EXPECT_EQ(tail, (std::vector<std::string>{"-", "61050", "-", "-", "-", "62000", "-", "-"}));
    EXPECT_EQ(std::count(board.begin(), board.end(), "-"), static_cast<long>(board.size()) - 2);
}

TEST(LessonEventStepper, SeekLandsOnTheLastEventAtOrBeforeTheTime)
{
    struct Case {
        std::uint32_t seek;
        std::string board;
    };
    const Case cases[] = {
        {2500, "2000"}, {2000, "2000"}, {9999, "4000"}, {3999, "2000"}, {500, "0"},
    };
    for (const Case& c : cases) {
        Lesson lesson({0, 2000, 4000});
        lesson.stepper.first();
        lesson.stepper.step(4000, true);
        EXPECT_EQ(shown(lesson.stepper.step(c.seek, true)), c.board == "4000" ? "-" : c.board) << c.seek;
        // The clock runs on from there one event at a time.
        EXPECT_EQ(lesson.events.CurrentNode()->TimePoint, std::stoul(c.board)) << c.seek;
    }
}

TEST(LessonEventStepper, SeekBeforeTheFirstEventShowsTheLessonsStart)
{
    Lesson early({1000, 2000});
    EXPECT_EQ(shown(early.stepper.first()), "1000");
    EXPECT_EQ(shown(early.stepper.step(2200, true)), "2000");
    EXPECT_EQ(shown(early.stepper.step(300, true)), "1000");
    EXPECT_EQ(run(early, 500, 2100), (std::vector<std::string>{"-", "-", "-", "-", "-", "-", "-", "-", "2000"}));

    Lesson late({70000, 71000});
    late.stepper.first();
    EXPECT_EQ(shown(late.stepper.step(71500, true)), "71000");
    EXPECT_EQ(shown(late.stepper.step(100, true)), "start");
    EXPECT_EQ(shown(late.stepper.step(69000, true)), "-");
    EXPECT_EQ(shown(late.stepper.step(69995, false)), "70000");
}

TEST(LessonEventStepper, WithoutEventsNothingChanges)
{
    Lesson lesson({});
    EXPECT_EQ(shown(lesson.stepper.step(1000, false)), "-");
    EXPECT_EQ(shown(lesson.stepper.step(1000, true)), "-");
    LessonEventStepper none;
    EXPECT_EQ(shown(none.first()), "start");
    EXPECT_EQ(shown(none.step(0, true)), "-");
}

}  // namespace
