#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "client/study/SeekBar.h"

namespace {

using client::study::SeekBar;
using platform::gui::RectF;

SeekBar bar(int max, int value, float width = 352, float height = 60)
{
    SeekBar b;
    b.setSize(width, height);
    b.setMax(max);
    b.setValue(value);
    return b;
}

TEST(SeekBar, StartsAtSixtySecondsAndClearGivesTwentyMinutes)
{
    SeekBar b;
    EXPECT_EQ(b.max(), 60);
    EXPECT_EQ(b.value(), 0);
    b.setValue(30);
    b.Clear();
    EXPECT_EQ(b.max(), 1200);
    EXPECT_EQ(b.value(), 0);
}

TEST(SeekBar, ARangeOfZeroOrLessCountsAsOneHundred)
{
    for (int max : {0, -5}) {
        SeekBar b = bar(max, 50);
        EXPECT_EQ(b.max(), 100) << max;
        EXPECT_EQ(b.layout().percent, "50%");
        EXPECT_EQ(b.valueAt(352 - 10), 100);
    }
    SeekBar b;
    EXPECT_FALSE(b.setMax(60)) << "an equal range changes nothing";
}

struct PointerCase {
    float width;
    int max;
    float x;
    int expected;
};

TEST(SeekBar, PointerPositionToSeconds)
{
    const PointerCase cases[] = {
        {352, 600, 176, 300},   // round(159 / 318 x 600)
        {352, 600, 16.9f, 0},   // left of 17 s
        {352, 600, 17, 0},
        {352, 600, 100, 157},   // round(156.6)
        {352, 600, 335, 600},
        {352, 600, 335.5f, 600},  // right of width - 17 s
        {352, 600, -40, 0},
        {352, 600, 900, 600},
        {704, 600, 352, 300},   // twice the design width: s = 2
        {704, 600, 33, 0},
        {176, 60, 88, 30},
        {352, 7, 40, 1},        // 23 / 318 x 7 = 0.506
    };
    for (const PointerCase& c : cases) {
        SeekBar b = bar(c.max, 0, c.width);
        EXPECT_EQ(b.valueAt(c.x), c.expected) << c.width << " " << c.max << " " << c.x;
    }
}

TEST(SeekBar, LaysThePartsOutFromTheWidth)
{
    // Half way on a bar twice the design size: knob offset 159 s.
    SeekBar b = bar(100, 50, 704, 120);
    const auto l = b.layout();
    EXPECT_EQ(l.track, RectF::fromSize(0, 72, 704, 48));
    EXPECT_EQ(l.knob, RectF::fromSize(328, 72, 48, 48));
    EXPECT_EQ(l.played, RectF::fromSize(10, 80, 352, 32));
    EXPECT_EQ(l.bubble, RectF::fromSize(312, 12, 80, 60));
    EXPECT_EQ(l.text, RectF::fromSize(312, 12, 80, 48));
    EXPECT_FALSE(l.bubbleVisible);
    EXPECT_EQ(l.fontSize, 28);
    EXPECT_EQ(l.percent, "50%");

    EXPECT_EQ(bar(100, 50, 100, 20).layout().fontSize, 8) << "the percentage stays readable on a small bar";
}

TEST(SeekBar, AtZeroThereIsNoPlayedPartAndTheKnobRestsAtTheLeft)
{
    const auto l = bar(600, 0).layout();
    EXPECT_EQ(l.played.width(), 0);
    EXPECT_EQ(l.knob.left, 5);
    EXPECT_EQ(l.percent, "0%");
}

TEST(SeekBar, APositionOutsideTheRangeKeepsKnobAndPercentageOnTheBar)
{
    const auto past = bar(100, 130).layout();
    EXPECT_EQ(past.knob.left, 352 - 29);
    EXPECT_EQ(past.played.width(), 335);
    EXPECT_EQ(past.percent, "100%");
    const auto before = bar(100, -20).layout();
    EXPECT_EQ(before.knob.left, 5);
    EXPECT_EQ(before.played.width(), 0) << "a position before the start is drawn as 0";
    EXPECT_EQ(before.percent, "0%");
    EXPECT_EQ(bar(3, 2).layout().percent, "66%") << "the percentage is cut, not rounded";
}

// The smallest range, a usual one and the largest an int holds: the ends, the middle, and drags of the
// knob far past either end of the bar.
TEST(SeekBar, RangesFromOneToTheLargestKeepTheEndsAndTheMiddle)
{
    constexpr int kLargest = std::numeric_limits<int>::max();
    struct Case {
        int max;
        int middle;  // what a click at the middle of the groove (x 176) sets
        int third;   // a position a third of the way, or as near as the range allows
        const char* thirdPercent;
    };
    const Case cases[] = {
        {1, 0, 0, "0%"},  // 0.5 rounds to even
        {600, 300, 200, "33%"},
        {kLargest, 1073741824, kLargest / 3, "33%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.max);
        SeekBar b = bar(c.max, 0);
        EXPECT_EQ(b.mouseDown(176), std::optional(c.middle));
        EXPECT_EQ(b.mouseDown(1), std::optional(0));
        EXPECT_EQ(b.mouseDown(351), std::optional(c.max));
        const auto end = b.layout();
        EXPECT_EQ(end.knob.left, 352 - 29);
        EXPECT_EQ(end.played.width(), 335);
        EXPECT_EQ(end.percent, "100%");
        EXPECT_EQ(bar(c.max, c.third).layout().percent, c.thirdPercent);

        // From the right end, dragged far past the left one and back out past the right.
        EXPECT_EQ(b.mouseDown(335), std::nullopt);
        b.mouseMove(-5000);
        EXPECT_EQ(b.value(), 0);
        EXPECT_EQ(b.layout().knob.left, 5);
        EXPECT_EQ(b.layout().played.width(), 0);
        b.mouseMove(1e6f);
        EXPECT_EQ(b.value(), c.max);
        b.mouseMove(-1e6f);
        EXPECT_EQ(b.mouseUp(), std::optional(0));

        // From the left end, out past the right one, released on leaving.
        EXPECT_EQ(b.mouseDown(17), std::nullopt);
        b.mouseMove(5000);
        EXPECT_EQ(b.mouseLeave(), std::optional(c.max));
        EXPECT_FALSE(b.dragging());
    }
}

TEST(SeekBar, AClickBesideTheKnobSeeksAtOnce)
{
    SeekBar b = bar(600, 0);
    EXPECT_EQ(b.mouseDown(176), std::optional(300));
    EXPECT_EQ(b.value(), 300);
    EXPECT_FALSE(b.dragging());
    EXPECT_EQ(b.mouseUp(), std::nullopt);
    EXPECT_EQ(b.mouseDown(5), std::optional(0));
    EXPECT_EQ(b.mouseDown(346), std::optional(600));
}

TEST(SeekBar, TheKnobIsTheOpenSpanFromFiveToTwentyNine)
{
    SeekBar b = bar(100, 50);  // knob offset 159
    EXPECT_FALSE(b.onKnob(164));
    EXPECT_TRUE(b.onKnob(164.5f));
    EXPECT_TRUE(b.onKnob(187.5f));
    EXPECT_FALSE(b.onKnob(188));
}

TEST(SeekBar, DraggingTheKnobReportsOnceOnRelease)
{
    SeekBar b = bar(100, 50);
    EXPECT_EQ(b.mouseDown(170), std::nullopt);
    EXPECT_TRUE(b.dragging());
    EXPECT_TRUE(b.layout().bubbleVisible);
    EXPECT_EQ(b.layout().knob, RectF::fromSize(164, 34, 28, 28)) << "a dragged knob grows";
    b.mouseMove(250);
    EXPECT_EQ(b.value(), 73);
    EXPECT_FALSE(b.setValue(10)) << "the lesson does not pull the knob from under the pointer";
    EXPECT_EQ(b.value(), 73);
    EXPECT_EQ(b.mouseUp(), std::optional(73));
    EXPECT_FALSE(b.dragging());
    EXPECT_EQ(b.mouseUp(), std::nullopt);
    EXPECT_TRUE(b.setValue(10));
}

TEST(SeekBar, LeavingWhileDraggingReportsAndEndsTheDrag)
{
    SeekBar b = bar(100, 0);
    b.mouseDown(10);
    b.mouseMove(400);
    EXPECT_EQ(b.mouseLeave(), std::optional(100));
    EXPECT_FALSE(b.dragging());
    EXPECT_EQ(b.mouseUp(), std::nullopt);
    EXPECT_EQ(b.mouseLeave(), std::nullopt);
}

TEST(SeekBar, HoveringOverTheKnobShowsTheBubble)
{
    SeekBar b = bar(100, 50);
    b.mouseMove(175);
    EXPECT_TRUE(b.hovering());
    EXPECT_TRUE(b.layout().bubbleVisible);
    EXPECT_EQ(b.layout().knob.width(), 24) << "hovering does not grow the knob";
    b.mouseMove(60);
    EXPECT_FALSE(b.hovering());
    b.mouseMove(175);
    b.mouseLeave();
    EXPECT_FALSE(b.layout().bubbleVisible);
    EXPECT_EQ(b.value(), 50);
}

}  // namespace
