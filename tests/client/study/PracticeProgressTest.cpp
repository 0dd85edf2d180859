// The practice's bookkeeping: remembered problems, stepping past either end, the feedback's frames,
// lifetime and sounds, and the solution replay's stop.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "client/study/FeedbackAnimation.h"
#include "client/study/PracticeProgress.h"

namespace {

using namespace client::practice;

TEST(PracticeProgress, TheRememberedProblemIsOfferedOnlyBetweenTheFirstAndTheLast)
{
    // The three parts are joined with underscores and the key ends in "_EX".
    EXPECT_EQ(PracticeKey("3", "12", "57"), "3_12_57_EX");
    struct Case {
        std::string stored;
        std::optional<int> offer;
    };
    // With 10 problems only 2 to 9 are offered, so 1 and 10 are not; surrounding spaces are
    // trimmed, while trailing letters, negatives and numbers too big to read all give no offer.
    for (const Case& c : std::vector<Case>{{"4", 4}, {"9", 9}, {"10", {}}, {"1", {}}, {"x", {}}, {"", {}}, {" 4 ", 4},
                                           {"4x", {}}, {"-2", {}}, {"99999999999", {}}})
        EXPECT_EQ(ResumeOffer(RememberedProblem(c.stored), 10), c.offer) << c.stored;
    EXPECT_EQ(ResumeQuestion(4), "您上次做到第4题，是否从此处继续做题？");
}

TEST(PracticeProgress, SteppingPastEitherEndWraps)
{
    // Stepping below 1 wraps to the last problem without passedEnd, and stepping above the count
    // wraps to 1 with passedEnd set.
    EXPECT_EQ(wrapProblem(0, 10).number, 10);
    EXPECT_FALSE(wrapProblem(0, 10).passedEnd);
    EXPECT_EQ(wrapProblem(11, 10).number, 1);
    EXPECT_TRUE(wrapProblem(11, 10).passedEnd);
    EXPECT_EQ(wrapProblem(5, 10).number, 5);
    EXPECT_EQ(ProblemCounter(4, 10), "4/10");
}

TEST(PracticeProgress, TheReplayStopsWhenTheMoveNumberNoLongerGrows)
{
    // Each reached move number is compared with the previous one, so the repeated 5 stops the
    // replay; last still reads 0 afterwards.
    int last = 0;
    std::vector<bool> goesOn;
    for (const int reached : {2, 3, 4, 5, 5})
        goesOn.push_back(replayGoesOn(reached, last));
    EXPECT_EQ(goesOn, (std::vector<bool>{true, true, true, true, false}));
    EXPECT_EQ(last, 0);
    // Without a current node the replay keeps waiting.
    EXPECT_TRUE(replayGoesOn(std::nullopt, last));
}

Random fixed(int value)
{
    // The argument is ignored, so every draw returns the same value.
    return [value](int) { return value; };
}

TEST(FeedbackAnimation, SetsOneToThreeCycleThreeFramesLaterSetsEight)
{
    FeedbackAnimation right;
    // A random value of 0 picks set 1, whose right frames are "b11" to "b13" before cycling back
    // to "b11".
    right.start(true, fixed(0));
    std::vector<std::string> frames{right.frameEntry()};
    for (int i = 0; i < 3; ++i) {
        right.nextFrame();
        frames.push_back(right.frameEntry());
    }
    EXPECT_EQ(frames, (std::vector<std::string>{"b11.png", "b12.png", "b13.png", "b11.png"}));

    FeedbackAnimation wrong;
    // A value of 6 picks set 7, which has eight "a7" frames: seven steps reach "a78" and the
    // eighth wraps to "a71".
    wrong.start(false, fixed(6));
    EXPECT_EQ(wrong.set(), 7);
    for (int i = 0; i < 7; ++i)
        wrong.nextFrame();
    EXPECT_EQ(wrong.frameEntry(), "a78.png");
    wrong.nextFrame();
    EXPECT_EQ(wrong.frameEntry(), "a71.png");

    // An out-of-range random value stays inside the sets.
    FeedbackAnimation clamped;
    // A value of 99 is clamped to set 6.
    clamped.start(true, fixed(99));
    EXPECT_EQ(clamped.set(), 6);
}

TEST(FeedbackAnimation, ShowsForThreeTicksAndPicksASound)
{
    FeedbackAnimation feedback;
    feedback.start(true, fixed(0));
    // tick returns true only on the third call, and reset restores the count to 3.
    EXPECT_FALSE(feedback.tick());
    EXPECT_FALSE(feedback.tick());
    EXPECT_TRUE(feedback.tick());
    feedback.reset();
    EXPECT_EQ(feedback.ticksLeft(), 3);

    // The drawn value n picks sound n+1: 0 gives "dui-1" and 4 gives "cuo-5"; fifty default draws
    // must stay in "cuo-1" to "cuo-5", which string comparison can check because each number is a
    // single digit.
    EXPECT_EQ(feedbackSoundEntry(true, fixed(0)), "dui-1.wav");
    EXPECT_EQ(feedbackSoundEntry(false, fixed(4)), "cuo-5.wav");
    const Random random = defaultRandom();
    for (int i = 0; i < 50; ++i) {
        const std::string name = feedbackSoundEntry(false, random);
        EXPECT_TRUE(name >= "cuo-1.wav" && name <= "cuo-5.wav") << name;
    }
}

}  // namespace
