#include "client/study/FeedbackAnimation.h"

#include <algorithm>
#include <memory>
#include <random>

namespace client::practice {

namespace {

int pick(const Random& random, int n)
{
    return std::clamp(random ? random(n) : 0, 0, n - 1);
}

}  // namespace

Random defaultRandom()
{
    auto engine = std::make_shared<std::mt19937>(std::random_device{}());
    return [engine](int n) { return std::uniform_int_distribution<int>(0, std::max(0, n - 1))(*engine); };
}

void FeedbackAnimation::start(bool right, const Random& random)
{
    right_ = right;
    set_ = 1 + pick(random, right ? 6 : 7);
    frame_ = 1;
    ticksLeft_ = kLifetimeTicks;
}

void FeedbackAnimation::nextFrame()
{
    ++frame_;
    if (frame_ > (set_ >= 4 ? 8 : 3))
        frame_ = 1;
}

bool FeedbackAnimation::tick()
{
    --ticksLeft_;
    return ticksLeft_ <= 0;
}

std::string FeedbackAnimation::frameEntry() const
{
    return (right_ ? "b" : "a") + std::to_string(set_) + std::to_string(frame_) + ".png";
}

std::string feedbackSoundEntry(bool right, const Random& random)
{
    return (right ? "dui-" : "cuo-") + std::to_string(1 + pick(random, 5)) + ".wav";
}

}  // namespace client::practice
