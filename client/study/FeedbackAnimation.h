#pragma once
// The right-or-wrong feedback of the practice screen as state: which animation set of the feedback
// package plays, which frame shows, how long the feedback stays, and which sound goes with it. The
// random choices come from an injected source so that tests can pick them.

#include <functional>
#include <string>

namespace client::practice {

// Random(n): a whole number from 0 to n - 1.
using Random = std::function<int(int n)>;
// The process's random source.
Random defaultRandom();

class FeedbackAnimation {
public:
    // Seconds the feedback stays: ticks of the one-second lifetime timer.
    static constexpr int kLifetimeTicks = 3;

    // `ShowAnswerFeedback`: picks a set (right 1 to 6, wrong 1 to 7), frame 1, full lifetime.
    void start(bool right, const Random& random);
    // `Timer4Timer`: the next frame; sets 1 to 3 cycle three frames, later sets eight.
    void nextFrame();
    // `Timer2Timer`: one tick of the lifetime; true when the feedback is to be hidden now.
    bool tick();
    // `HideFeedback`: the lifetime back to full.
    void reset() { ticksLeft_ = kLifetimeTicks; }

    // The package entry of the frame shown: "b" (right) or "a" (wrong), the set, the frame, ".png".
    std::string frameEntry() const;
    bool right() const { return right_; }
    int set() const { return set_; }
    int frame() const { return frame_; }
    int ticksLeft() const { return ticksLeft_; }

private:
    bool right_ = false;
    int set_ = 1;
    int frame_ = 1;
    int ticksLeft_ = kLifetimeTicks;
};

// The package entry of a feedback sound: "dui-" (right) or "cuo-" (wrong), 1 to 5, ".wav".
std::string feedbackSoundEntry(bool right, const Random& random);

}  // namespace client::practice
