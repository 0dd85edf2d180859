#include "client/study/LessonEventStepper.h"

#include <algorithm>
#include <cstdint>

namespace client::study {

void LessonEventStepper::reset(TAuEventList* events)
{
    events_ = events;
    shown_ = nullptr;
}

LessonStep LessonEventStepper::land(std::uint32_t t)
{
    const TSingleAuEventPoint* e = events_->GetItem_Ex(t);
    // MoveTo leaves the cursor when it is on e already.
    events_->MoveTo(t, true);
    shown_ = e;
    return {true, e};
}

LessonStep LessonEventStepper::first()
{
    shown_ = nullptr;
    const TSingleAuEventPoint* head = events_ ? events_->Head() : nullptr;
    if (!head || head->TimePoint > kFirstFrameWindowMs + kToleranceMs)
        return {true, nullptr};
    // The first of the steps 5, 10, 15, ... whose tolerance reaches the head; the head is in its window,
    // and so is every event up to the step's time + tolerance.
    const std::uint32_t reach = head->TimePoint > kToleranceMs ? head->TimePoint - kToleranceMs : 0;
    const std::uint32_t stepTime = std::max<std::uint32_t>(5, (reach + 4) / 5 * 5);
    return land(stepTime + kToleranceMs);
}

LessonStep LessonEventStepper::jumpTo(std::uint32_t t)
{
    const TSingleAuEventPoint* before = shown_;
    const LessonStep landed = t < events_->Head()->TimePoint ? first() : land(t);
    return landed.event == before ? LessonStep{} : landed;
}

bool LessonEventStepper::outOfStep(std::uint32_t t, std::uint32_t maxLagMs) const
{
    if (!shown_)
        return false;
    if (shown_->TimePoint > std::uint64_t{t} + kToleranceMs)
        return true;
    return shown_->next && std::uint64_t{shown_->next->TimePoint} + maxLagMs < t;
}

LessonStep LessonEventStepper::step(std::uint32_t t, bool jump, std::uint32_t maxLagMs)
{
    const TSingleAuEventPoint* head = events_ ? events_->Head() : nullptr;
    if (!head)
        return {};
    if (jump)
        return jumpTo(t);
    if (!shown_) {
        if (t + std::uint64_t{kToleranceMs} < head->TimePoint)
            return {};
        return land(static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{t} + kToleranceMs, UINT32_MAX)));
    }
    const TSingleAuEventPoint* before = shown_;
    if (const TSingleAuEventPoint* e = events_->MoveTo(t, false))
        shown_ = e;
    if (outOfStep(t, maxLagMs)) {
        const LessonStep landed = jumpTo(t);
        if (landed.change)
            return landed;
    }
    return shown_ == before ? LessonStep{} : LessonStep{true, shown_};
}

}  // namespace client::study
