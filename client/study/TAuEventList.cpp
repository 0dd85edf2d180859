#include "client/study/TAuEventList.h"

#include <algorithm>
#include <string>

#include "client/study/LittleEndian.h"
#include "records/BasicClass.h"

namespace client::study {

namespace {

// How near (ms) the clock must come to an event for the plain lookup to take it.
constexpr std::int64_t kNearWindow = 10;
// Events decoded per read while loading.
constexpr std::size_t kEventsPerRead = 4096;

}  // namespace

void TAuEventList::Clear()
{
    events_.clear();
    Head_ = nullptr;
    CurrentNode_ = nullptr;
    order_.clear();
    orderValid_ = true;
}

std::uint32_t TAuEventList::AddItem(const TSingleAuEventPoint& event)
{
    TSingleAuEventPoint* e = &events_.emplace_back(event);
    e->prev = nullptr;
    e->next = nullptr;
    const std::uint32_t time = e->TimePoint;
    TSingleAuEventPoint* c = CurrentNode_;
    if (!c) {
        Head_ = e;
    } else if (c->TimePoint > time) {
        while (c->prev && c->prev->TimePoint > time)
            c = c->prev;
        e->prev = c->prev;
        e->next = c;
        if (c->prev)
            c->prev->next = e;
        else
            Head_ = e;
        c->prev = e;
    } else {
        while (c->next && c->next->TimePoint <= time)
            c = c->next;
        e->prev = c;
        e->next = c->next;
        if (c->next)
            c->next->prev = e;
        c->next = e;
    }
    CurrentNode_ = e;
    orderValid_ = false;
    return 0;
}

void TAuEventList::LoadFromStream(platform::Stream& stream)
{
    Clear();
    const std::int32_t count = records::ReadStreamInt(stream);
    presion = records::ReadStreamInt(stream);
    if (count <= 0)
        return;
    if (count > kMaxEvents)
        throw platform::StreamError("event list: " + std::to_string(count) + " events is more than a lesson holds");
    const std::int64_t needed = static_cast<std::int64_t>(count) * static_cast<std::int64_t>(kEventBytes);
    if (stream.remaining() < needed)
        throw platform::StreamError("event list: " + std::to_string(count) + " events need " + std::to_string(needed) +
                                    " bytes, " + std::to_string(std::max<std::int64_t>(0, stream.remaining())) +
                                    " are there");

    // Sort keys: the time above the stream index. Inserting one by one puts each event after all events
    // of its time or earlier, so the chain is the events sorted by time, ties in stream order.
    std::vector<std::uint64_t> keys;
    keys.reserve(static_cast<std::size_t>(count));
    std::vector<TSingleAuEventPoint*> order;
    order.reserve(static_cast<std::size_t>(count));
    std::vector<std::uint8_t> buffer(std::min<std::size_t>(static_cast<std::size_t>(count), kEventsPerRead) * kEventBytes);
    try {
        for (std::size_t left = static_cast<std::size_t>(count); left > 0;) {
            const std::size_t batch = std::min(left, kEventsPerRead);
            stream.readExact(buffer.data(), batch * kEventBytes);
            for (std::size_t k = 0; k < batch; ++k) {
                const std::uint8_t* at = buffer.data() + k * kEventBytes;
                TSingleAuEventPoint& e = events_.emplace_back();
                e.NumericID = littleEndian<std::uint32_t>(at);
                e.TimePoint = littleEndian<std::uint32_t>(at + 4);
                e.StreamPos = littleEndian<std::int64_t>(at + 8);
                keys.push_back(std::uint64_t{e.TimePoint} << 32 | keys.size());
                order.push_back(&e);
            }
            left -= batch;
        }
    } catch (...) {
        // A stream whose size changed under us; never leave half a list.
        Clear();
        throw;
    }
    if (!std::is_sorted(keys.begin(), keys.end())) {
        std::sort(keys.begin(), keys.end());
        std::vector<TSingleAuEventPoint*> byStream = std::move(order);
        order.clear();
        order.reserve(keys.size());
        for (const std::uint64_t key : keys)
            order.push_back(byStream[static_cast<std::size_t>(key & 0xFFFFFFFFu)]);
    }
    linkInOrder(std::move(order));
    CurrentNode_ = &events_.back();
}

void TAuEventList::linkInOrder(std::vector<TSingleAuEventPoint*> order)
{
    for (std::size_t k = 0; k < order.size(); ++k) {
        order[k]->prev = k > 0 ? order[k - 1] : nullptr;
        order[k]->next = k + 1 < order.size() ? order[k + 1] : nullptr;
    }
    Head_ = order.empty() ? nullptr : order.front();
    order_ = std::move(order);
    orderValid_ = true;
}

const std::vector<TSingleAuEventPoint*>& TAuEventList::timeOrder() const
{
    if (!orderValid_) {
        order_.clear();
        order_.reserve(events_.size());
        for (TSingleAuEventPoint* e = Head_; e; e = e->next)
            order_.push_back(e);
        orderValid_ = true;
    }
    return order_;
}

TSingleAuEventPoint* TAuEventList::nearItem(std::uint32_t t) const
{
    TSingleAuEventPoint* c = CurrentNode_;
    if (!c)
        return nullptr;
    if (t > c->TimePoint && c->next && c->next->TimePoint <= t)
        return c->next;
    // The chain is in time order, so each search stops at the first event beyond the window.
    const std::int64_t low = static_cast<std::int64_t>(t) - kNearWindow;
    const std::int64_t high = static_cast<std::int64_t>(t) + kNearWindow;
    for (TSingleAuEventPoint* e = c; e && e->TimePoint <= high; e = e->next)
        if (e->TimePoint >= low)
            return e;
    for (TSingleAuEventPoint* e = c; e && e->TimePoint >= low; e = e->prev)
        if (e->TimePoint <= high)
            return e;
    return nullptr;
}

TSingleAuEventPoint* TAuEventList::atOrBefore(std::uint32_t t) const
{
    if (!CurrentNode_)
        return nullptr;
    const std::vector<TSingleAuEventPoint*>& order = timeOrder();
    const auto after = std::upper_bound(order.begin(), order.end(), t,
                                        [](std::uint32_t time, const TSingleAuEventPoint* e) { return time < e->TimePoint; });
    return after == order.begin() ? nullptr : *(after - 1);
}

const TSingleAuEventPoint* TAuEventList::MoveTo(std::uint32_t t, bool jump)
{
    TSingleAuEventPoint* candidate = jump ? atOrBefore(t) : nearItem(t);
    if (!candidate || candidate == CurrentNode_)
        return nullptr;
    CurrentNode_ = candidate;
    return candidate;
}

}  // namespace client::study
