// Reads arbitrary bytes as the event list of a listening lesson. A list that fails to read must leave no
// events; a list read must be one chain in time order, equal to inserting its events one by one. The
// bytes after the list are clock moves (a kind byte, then a time of four bytes), each checked against
// the lookups written as whole scans of the sorted events.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "client/study/TAuEventList.h"
#include "platform/core/Stream.h"

namespace {

using client::study::TAuEventList;
using client::study::TSingleAuEventPoint;

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

std::vector<const TSingleAuEventPoint*> chainOf(const TAuEventList& list)
{
    std::vector<const TSingleAuEventPoint*> out;
    const TSingleAuEventPoint* before = nullptr;
    for (const TSingleAuEventPoint* e = list.Head(); e; e = e->next) {
        check(e->prev == before);
        check(!before || before->TimePoint <= e->TimePoint);
        out.push_back(e);
        before = e;
    }
    check(out.size() == list.Count());
    check(out.empty() == (list.CurrentNode() == nullptr));
    check(out.empty() || std::find(out.begin(), out.end(), list.CurrentNode()) != out.end());
    return out;
}

const TSingleAuEventPoint* nearScan(const std::vector<const TSingleAuEventPoint*>& chain, std::ptrdiff_t c, std::uint32_t t)
{
    if (chain.empty())
        return nullptr;
    const auto n = static_cast<std::ptrdiff_t>(chain.size());
    const auto at = [&](std::ptrdiff_t i) { return chain[static_cast<std::size_t>(i)]; };
    if (t > at(c)->TimePoint && c + 1 < n && at(c + 1)->TimePoint <= t)
        return at(c + 1);
    const auto near = [&](std::ptrdiff_t i) { return std::llabs(static_cast<long long>(at(i)->TimePoint) - t) <= 10; };
    for (std::ptrdiff_t i = c; i < n; ++i)
        if (near(i))
            return at(i);
    for (std::ptrdiff_t i = c; i >= 0; --i)
        if (near(i))
            return at(i);
    return nullptr;
}

const TSingleAuEventPoint* atOrBeforeScan(const std::vector<const TSingleAuEventPoint*>& chain, std::uint32_t t)
{
    const TSingleAuEventPoint* found = nullptr;
    for (const TSingleAuEventPoint* e : chain)
        if (e->TimePoint <= t)
            found = e;
    return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 65536)
        return 0;
    platform::MemoryStream stream(std::span<const std::uint8_t>(data, size));
    TAuEventList list;
    try {
        list.LoadFromStream(stream);
    } catch (const platform::StreamError&) {
        check(list.Count() == 0 && list.Head() == nullptr && list.CurrentNode() == nullptr);
        return 0;
    }
    const std::vector<const TSingleAuEventPoint*> chain = chainOf(list);

    // The same events inserted one by one, in stream order, give the same chain and cursor.
    {
        const auto word = [](const std::uint8_t* at) {
            std::uint64_t v = 0;
            for (int i = 7; i >= 0; --i)
                v = v << 8 | at[i];
            return v;
        };
        const auto count = static_cast<std::int32_t>(static_cast<std::uint32_t>(word(data)));
        TAuEventList inserted;
        for (std::int32_t k = 0; k < count; ++k) {
            const std::uint8_t* at = data + 8 + 16 * static_cast<std::size_t>(k);
            TSingleAuEventPoint e;
            e.NumericID = static_cast<std::uint32_t>(word(at));
            e.TimePoint = static_cast<std::uint32_t>(word(at) >> 32);
            e.StreamPos = static_cast<std::int64_t>(word(at + 8));
            inserted.AddItem(e);
        }
        const std::vector<const TSingleAuEventPoint*> insertedChain = chainOf(inserted);
        const auto same = [](const TSingleAuEventPoint* a, const TSingleAuEventPoint* b) {
            return a->NumericID == b->NumericID && a->TimePoint == b->TimePoint && a->StreamPos == b->StreamPos;
        };
        check(insertedChain.size() == chain.size());
        for (std::size_t k = 0; k < chain.size(); ++k)
            check(same(insertedChain[k], chain[k]));
        check(chain.empty() || same(inserted.CurrentNode(), list.CurrentNode()));
    }

    // Clock moves from the bytes after the list.
    auto cursorIndex = [&]() -> std::ptrdiff_t {
        return list.CurrentNode() ? std::find(chain.begin(), chain.end(), list.CurrentNode()) - chain.begin() : 0;
    };
    std::vector<std::uint8_t> rest(static_cast<std::size_t>(stream.remaining()));
    stream.readExact(rest.data(), rest.size());
    for (std::size_t at = 0; at + 5 <= rest.size() && at < 5 * 256; at += 5) {
        const std::uint8_t kind = rest[at];
        std::uint32_t t = static_cast<std::uint32_t>(rest[at + 1] | rest[at + 2] << 8 | rest[at + 3] << 16) |
                          static_cast<std::uint32_t>(rest[at + 4]) << 24;
        // Mostly times near the events, so that windows and equal times are met.
        if (!chain.empty() && (kind & 0x80) == 0)
            t = chain[t % chain.size()]->TimePoint + (kind & 0x1F) - 16;
        const bool jump = kind & 0x40;
        const TSingleAuEventPoint* before = list.CurrentNode();
        const TSingleAuEventPoint* expected = jump ? atOrBeforeScan(chain, t) : nearScan(chain, cursorIndex(), t);
        check((jump ? list.GetItem_Ex(t) : list.GetItem(t)) == expected);
        const TSingleAuEventPoint* moved = list.MoveTo(t, jump);
        if (!expected || expected == before) {
            check(moved == nullptr && list.CurrentNode() == before);
        } else {
            check(moved == expected && list.CurrentNode() == expected);
        }
    }
    return 0;
}
