#pragma once
// The timed events of a listening lesson: each pairs a moment of the lesson's audio (milliseconds) with
// the byte offset of the board frame shown from then on. The list keeps its events in time order, with a
// cursor (the current event) that the lesson's play clock moves forwards step by step and seeks move at
// once. No Qt: the list builds on the stream routines of records/BasicClass only.
//
// Stream form, little-endian: count n (int32; n <= 0 is an empty list), presion (int32), then n events
// of 16 bytes: NumericID (int32), TimePoint (uint32, ms), StreamPos (int64). Events need not be in time
// order in the stream.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/core/Stream.h"

namespace client::study {

struct TSingleAuEventPoint {
    std::uint32_t NumericID = 0;
    std::uint32_t TimePoint = 0;  // ms from the start of the audio
    std::int64_t StreamPos = 0;   // offset of the frame's time stamp in the lesson's frame stream
    // Neighbours in time order; links within the list that owns the event.
    TSingleAuEventPoint* prev = nullptr;
    TSingleAuEventPoint* next = nullptr;
};

class TAuEventList {
public:
    // Bytes one event takes in the stream, after the 8-byte head.
    static constexpr std::size_t kEventBytes = 16;
    // The most events a stream may hold (over 11 hours at one event every 10 ms).
    static constexpr std::int32_t kMaxEvents = 1 << 22;

    TAuEventList() = default;
    TAuEventList(const TAuEventList&) = delete;
    TAuEventList& operator=(const TAuEventList&) = delete;

    // The list's time tolerance as the stream gives it; the lookups do not use it.
    std::int32_t presion = 0;

    std::uint32_t Count() const { return static_cast<std::uint32_t>(events_.size()); }
    // The earliest event; none when empty.
    const TSingleAuEventPoint* Head() const { return Head_; }
    // The cursor; none only when the list is empty.
    const TSingleAuEventPoint* CurrentNode() const { return CurrentNode_; }

    // Frees every event: no head, no cursor, Count 0.
    void Clear();

    // Inserts an event after every event of the same or an earlier time, walking from the cursor; the
    // cursor ends on it. Always returns 0.
    std::uint32_t AddItem(const TSingleAuEventPoint& event);

    // Replaces the content by the list read at the stream's position; the cursor ends on the event read
    // last. A stream that holds fewer events than its count says (or more than kMaxEvents) throws
    // platform::StreamError before any event is read and leaves the list empty.
    void LoadFromStream(platform::Stream& stream);

    // The head; the cursor does not move.
    const TSingleAuEventPoint* First() const { return Head_; }

    // The event near time t, for a running clock: the cursor's next event when t has passed it (one
    // step only, however far t lies ahead); otherwise the first event within 10 ms of t from the cursor
    // forwards, else from the cursor backwards; none when there is none.
    const TSingleAuEventPoint* GetItem(std::uint32_t t) const { return nearItem(t); }

    // The event at or before time t, for a seek: the last event whose time is not after t (the last of
    // equal times); none when t is before the head or the list is empty.
    const TSingleAuEventPoint* GetItem_Ex(std::uint32_t t) const { return atOrBefore(t); }

    // Moves the cursor to GetItem_Ex(t) when jump is set, else to GetItem(t), and returns it. Returns
    // none, leaving the cursor, when there is no such event or it is already the cursor.
    const TSingleAuEventPoint* MoveTo(std::uint32_t t, bool jump);

private:
    TSingleAuEventPoint* nearItem(std::uint32_t t) const;
    TSingleAuEventPoint* atOrBefore(std::uint32_t t) const;
    void linkInOrder(std::vector<TSingleAuEventPoint*> order);
    const std::vector<TSingleAuEventPoint*>& timeOrder() const;

    std::deque<TSingleAuEventPoint> events_;  // owner; a deque keeps addresses stable as it grows
    TSingleAuEventPoint* Head_ = nullptr;
    TSingleAuEventPoint* CurrentNode_ = nullptr;
    // The chain as an array, for binary search by seeks; rebuilt after single inserts.
    mutable std::vector<TSingleAuEventPoint*> order_;
    mutable bool orderValid_ = true;
};

}  // namespace client::study
