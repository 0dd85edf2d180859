#pragma once
// Which board frame a listening lesson shows as its clock runs: the event list's cursor follows the
// clock one event per tick, or lands at once after a seek, and the stepper says when the board must
// change. It keeps the event the board shows apart from the list's cursor, so a board that shows no
// event yet (the lesson's first event lies late, or a seek went before it) picks up the first event as
// soon as the clock reaches it. No Qt.

#include <cstdint>

#include "client/study/TAuEventList.h"

namespace client::study {

// What the board should do: stay as it is, show an event's frame, or (change without an event) show
// the lesson's start, the record at its first move.
struct LessonStep {
    bool change = false;
    const TSingleAuEventPoint* event = nullptr;
    friend bool operator==(const LessonStep&, const LessonStep&) = default;
};

class LessonEventStepper {
public:
    // The first frame is shown at the start only when its event lies within this time (and the
    // tolerance); a later one waits for the clock.
    static constexpr std::uint32_t kFirstFrameWindowMs = 60000;
    // How near the clock an event counts as reached.
    static constexpr std::uint32_t kToleranceMs = 10;

    // Works on events from now on (none: nothing to show); nothing is shown.
    void reset(TAuEventList* events);

    // The event whose frame the board shows; none while it shows the lesson's start.
    const TSingleAuEventPoint* shown() const { return shown_; }

    // The lesson's first frame, for its start and after its end: the latest event within the tolerance
    // of the first 5 ms step that reaches the first event, when that step is within
    // kFirstFrameWindowMs; otherwise the start.
    LessonStep first();

    // The clock reached t ms. A running clock (jump false) moves at most one event forwards; after a
    // seek (jump true) the board lands on the last event at or before t, or on the first frame when t
    // is before every event. A running clock also lands when one step leaves the board more than
    // maxLagMs behind t (an event due for longer is still not shown) or ahead of it.
    LessonStep step(std::uint32_t t, bool jump, std::uint32_t maxLagMs = UINT32_MAX);

private:
    // The jump of a seek to t: the last event at or before t, or the first frame; no change when the
    // board shows that already.
    LessonStep jumpTo(std::uint32_t t);
    // The board shows an event that t has not reached, or misses one due for more than maxLagMs.
    bool outOfStep(std::uint32_t t, std::uint32_t maxLagMs) const;

    // Puts the cursor on the last event at or before t and shows it.
    LessonStep land(std::uint32_t t);

    TAuEventList* events_ = nullptr;
    const TSingleAuEventPoint* shown_ = nullptr;
};

}  // namespace client::study
