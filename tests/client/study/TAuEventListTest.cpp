#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <random>
#include <vector>

#include "client/study/TAuEventList.h"
#include "platform/core/Stream.h"
#include "tools/fixtures/TimedEventWriter.h"

namespace {

using client::study::TAuEventList;
using client::study::TSingleAuEventPoint;
using fixtures::TimedEventListSpec;
using fixtures::TimedEventSpec;

void load(TAuEventList& list, const TimedEventListSpec& spec)
{
    platform::MemoryStream stream(fixtures::timedEventListBytes(spec));
    list.LoadFromStream(stream);
}

// Events at the given times, numbered from 1 in stream order.
TimedEventListSpec atTimes(const std::vector<std::uint32_t>& times)
{
    TimedEventListSpec spec;
    for (std::size_t k = 0; k < times.size(); ++k)
        spec.events.push_back({static_cast<std::int32_t>(k + 1), times[k], static_cast<std::int64_t>(117 * k)});
    return spec;
}

// The chain from the head as (number, time) pairs, checking the links both ways on the way.
std::vector<std::pair<std::uint32_t, std::uint32_t>> chain(const TAuEventList& list)
{
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    const TSingleAuEventPoint* before = nullptr;
    for (const TSingleAuEventPoint* e = list.Head(); e; e = e->next) {
        EXPECT_EQ(e->prev, before);
        out.emplace_back(e->NumericID, e->TimePoint);
        before = e;
    }
    EXPECT_EQ(out.size(), list.Count());
    return out;
}

std::optional<std::uint32_t> timeOf(const TSingleAuEventPoint* e)
{
    return e ? std::optional(e->TimePoint) : std::nullopt;
}

TEST(TAuEventList, LoadSortsByTimeAndLeavesTheCursorOnTheEventReadLast)
{
    TAuEventList list;
    load(list, {.presion = 25, .events = {{7, 3000, 300}, {8, 1000, 100}, {9, 2000, 200}}});
    EXPECT_EQ(chain(list), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{8, 1000}, {9, 2000}, {7, 3000}}));
    EXPECT_EQ(list.presion, 25);
    EXPECT_EQ(list.First(), list.Head());
    ASSERT_NE(list.CurrentNode(), nullptr);
    EXPECT_EQ(list.CurrentNode()->NumericID, 9u);
    EXPECT_EQ(list.CurrentNode()->StreamPos, 200);
}

TEST(TAuEventList, EventsOfOneTimeKeepTheirStreamOrder)
{
    TAuEventList list;
    load(list, {.events = {{1, 5000, 0}, {2, 100, 0}, {3, 5000, 0}, {4, 5000, 0}, {5, 100, 0}}});
    EXPECT_EQ(chain(list), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{
                               {2, 100}, {5, 100}, {1, 5000}, {3, 5000}, {4, 5000}}));
}

TEST(TAuEventList, ReadsFromTheStreamPositionAndStopsAfterTheList)
{
    std::vector<std::uint8_t> bytes = {0xAA, 0xBB};
    const auto list = fixtures::timedEventListBytes(atTimes({40, 20}));
    bytes.insert(bytes.end(), list.begin(), list.end());
    bytes.push_back(0xCC);
    platform::MemoryStream stream(bytes);
    stream.seek(2);
    TAuEventList events;
    events.LoadFromStream(stream);
    EXPECT_EQ(events.Count(), 2u);
    EXPECT_EQ(stream.position(), static_cast<std::int64_t>(bytes.size()) - 1);
}

TEST(TAuEventList, ACountOfZeroOrLessIsAnEmptyList)
{
    for (std::int32_t count : {0, -1, std::numeric_limits<std::int32_t>::min()}) {
        TAuEventList list;
        load(list, atTimes({100, 200}));
        load(list, {.presion = 3, .events = {{1, 100, 0}}, .count = count});
        EXPECT_EQ(list.Count(), 0u) << count;
        EXPECT_EQ(list.Head(), nullptr);
        EXPECT_EQ(list.CurrentNode(), nullptr);
        EXPECT_EQ(list.presion, 3);
        EXPECT_EQ(list.GetItem(100), nullptr);
        EXPECT_EQ(list.GetItem_Ex(100), nullptr);
        EXPECT_EQ(list.MoveTo(100, false), nullptr);
        EXPECT_EQ(list.MoveTo(100, true), nullptr);
    }
}

// Every prefix of a list that is cut short fails as a short read and leaves the list empty, whatever
// it held before; so does a count that claims more events than there are bytes or than a lesson holds.
TEST(TAuEventList, DamagedStreamsThrowAndLeaveNoEvents)
{
    const auto whole = fixtures::timedEventListBytes(atTimes({300, 100, 200}));
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        TAuEventList list;
        load(list, atTimes({5, 6}));
        platform::MemoryStream stream(std::vector<std::uint8_t>(whole.begin(), whole.begin() + cut));
        EXPECT_THROW(list.LoadFromStream(stream), platform::StreamError) << cut;
        EXPECT_EQ(list.Count(), 0u) << cut;
        EXPECT_EQ(list.Head(), nullptr);
        EXPECT_EQ(list.CurrentNode(), nullptr);
    }
    for (std::int32_t count : {3, 1000, TAuEventList::kMaxEvents + 1, std::numeric_limits<std::int32_t>::max()}) {
        TAuEventList list;
        platform::MemoryStream stream(fixtures::timedEventListBytes({.events = {{1, 1, 0}, {2, 2, 0}}, .count = count}));
        EXPECT_THROW(list.LoadFromStream(stream), platform::StreamError) << count;
        EXPECT_EQ(list.Count(), 0u);
    }
}

TEST(TAuEventList, AddItemPutsAnEventAfterThoseOfItsTimeAndMovesTheCursorToIt)
{
    TAuEventList list;
    EXPECT_EQ(list.AddItem({.NumericID = 1, .TimePoint = 2000}), 0u);
    list.AddItem({.NumericID = 2, .TimePoint = 500});
    list.AddItem({.NumericID = 3, .TimePoint = 2000});
    list.AddItem({.NumericID = 4, .TimePoint = 500});
    list.AddItem({.NumericID = 5, .TimePoint = 9000});
    EXPECT_EQ(chain(list), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{
                               {2, 500}, {4, 500}, {1, 2000}, {3, 2000}, {5, 9000}}));
    EXPECT_EQ(list.CurrentNode()->NumericID, 5u);
    // A seek finds events added after a load.
    EXPECT_EQ(list.GetItem_Ex(2500)->NumericID, 3u);
    list.Clear();
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(list.Head(), nullptr);
}

struct LookupCase {
    const char* name;
    std::vector<std::uint32_t> times;  // stream order; the cursor starts on the last
    std::uint32_t cursor;              // moved there first by a seek
    std::uint32_t query;
    bool jump;
    std::optional<std::uint32_t> expected;
};

class Lookup : public testing::TestWithParam<LookupCase> {};

TEST_P(Lookup, FindsTheEventOfTheClock)
{
    const LookupCase& c = GetParam();
    TAuEventList list;
    load(list, atTimes(c.times));
    list.MoveTo(c.cursor, true);
    ASSERT_EQ(list.CurrentNode()->TimePoint, c.cursor);
    const TSingleAuEventPoint* found = c.jump ? list.GetItem_Ex(c.query) : list.GetItem(c.query);
    EXPECT_EQ(timeOf(found), c.expected);
    EXPECT_EQ(list.CurrentNode()->TimePoint, c.cursor) << "a lookup never moves the cursor";
}

const std::vector<std::uint32_t> k012 = {0, 1000, 2000};

INSTANTIATE_TEST_SUITE_P(
    TAuEventList, Lookup,
    testing::Values(
        // The running clock: one step forward once the next event has passed, however far ahead t is.
        LookupCase{"NextEventPassed", k012, 0, 1500, false, 1000},
        LookupCase{"OneStepOnly", k012, 0, 5000, false, 1000},
        LookupCase{"WithinTenBefore", k012, 0, 995, false, 1000},
        LookupCase{"WithinTenAfterCursor", k012, 1000, 1010, false, 1000},
        LookupCase{"NothingNear", k012, 0, 500, false, std::nullopt},
        LookupCase{"ElevenIsTooFar", k012, 0, 989, false, std::nullopt},
        LookupCase{"BackwardsWhenNothingAhead", k012, 2000, 1005, false, 1000},
        LookupCase{"BackwardsTakesTheLatestInTheWindow", {100, 104, 108, 2000}, 2000, 100, false, 108},
        LookupCase{"ForwardsTakesTheEarliestInTheWindow", {0, 96, 100, 104}, 0, 95, false, 96},
        LookupCase{"AtTheCursorItself", k012, 2000, 2000, false, 2000},
        LookupCase{"NoWrapAroundAtZero", {100, 4294967295u}, 100, 3, false, std::nullopt},
        LookupCase{"NearTheTopOfTheClock", {0, 4294967290u}, 0, 4294967295u, false, 4294967290u},
        // Seeks: the last event at or before t.
        LookupCase{"SeekForward", k012, 0, 1500, true, 1000},
        LookupCase{"SeekBackward", k012, 2000, 1500, true, 1000},
        LookupCase{"SeekOntoAnEvent", k012, 2000, 2000, true, 2000},
        LookupCase{"SeekOntoTheNextEvent", k012, 0, 1000, true, 1000},
        LookupCase{"SeekPastTheEnd", k012, 0, 2500, true, 2000},
        LookupCase{"SeekBeforeTheHead", {100, 200}, 200, 50, true, std::nullopt},
        LookupCase{"SeekToTheLastOfEqualTimes", {100, 500, 500, 900}, 100, 700, true, 500}),
    [](const testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.name); });

TEST(TAuEventList, MoveToReportsOnlyAChangeOfTheCurrentEvent)
{
    TAuEventList list;
    load(list, atTimes(k012));
    EXPECT_EQ(list.MoveTo(2000, true), nullptr) << "already current";
    EXPECT_EQ(list.MoveTo(2005, false), nullptr);
    const TSingleAuEventPoint* moved = list.MoveTo(700, true);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->TimePoint, 0u);
    EXPECT_EQ(list.CurrentNode(), moved);
    EXPECT_EQ(list.MoveTo(300, false), nullptr);
    EXPECT_EQ(list.CurrentNode(), moved) << "no event: the cursor stays";
    EXPECT_EQ(timeOf(list.MoveTo(1400, false)), 1000u);
    EXPECT_EQ(timeOf(list.MoveTo(1600, false)), std::nullopt);
    EXPECT_EQ(timeOf(list.MoveTo(2001, false)), 2000u);
}

// The list against a plain model: a sorted array, inserts after equal times, and the lookups written
// as whole scans. Small random times give many equal times and many near misses.
TEST(TAuEventList, AgreesWithAWholeScanModel)
{
    struct Model {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> events;  // (time, number), in chain order
        std::ptrdiff_t cursor = -1;

        std::ptrdiff_t nearItem(std::uint32_t t) const
        {
            if (cursor < 0)
                return -1;
            const auto n = static_cast<std::ptrdiff_t>(events.size());
            const auto timeAt = [&](std::ptrdiff_t i) { return events[static_cast<std::size_t>(i)].first; };
            if (t > timeAt(cursor) && cursor + 1 < n && timeAt(cursor + 1) <= t)
                return cursor + 1;
            const auto near = [&](std::ptrdiff_t i) { return std::llabs(static_cast<long long>(timeAt(i)) - t) <= 10; };
            for (std::ptrdiff_t i = cursor; i < n; ++i)
                if (near(i))
                    return i;
            for (std::ptrdiff_t i = cursor; i >= 0; --i)
                if (near(i))
                    return i;
            return -1;
        }
        std::ptrdiff_t atOrBefore(std::uint32_t t) const
        {
            std::ptrdiff_t found = -1;
            for (std::size_t i = 0; i < events.size(); ++i)
                if (events[i].first <= t)
                    found = static_cast<std::ptrdiff_t>(i);
            return found;
        }
    };

    std::mt19937 rng(20261212);
    for (int round = 0; round < 200; ++round) {
        TAuEventList list;
        Model model;
        std::uniform_int_distribution<std::uint32_t> time(0, 400);
        std::uint32_t number = 0;
        for (int op = 0; op < 120; ++op) {
            const int kind = static_cast<int>(rng() % 4);
            const std::uint32_t t = time(rng);
            if (kind == 0) {
                list.AddItem({.NumericID = ++number, .TimePoint = t});
                const auto at = std::upper_bound(model.events.begin(), model.events.end(), t,
                                                 [](std::uint32_t v, const auto& e) { return v < e.first; });
                const auto inserted = model.events.insert(at, {t, number});
                model.cursor = inserted - model.events.begin();
            } else {
                const bool jump = kind == 1;
                const std::ptrdiff_t expected = jump ? model.atOrBefore(t) : model.nearItem(t);
                const TSingleAuEventPoint* moved = list.MoveTo(t, jump);
                if (expected < 0 || expected == model.cursor) {
                    ASSERT_EQ(moved, nullptr) << round << "/" << op;
                } else {
                    ASSERT_NE(moved, nullptr) << round << "/" << op;
                    ASSERT_EQ(moved->NumericID, model.events[static_cast<std::size_t>(expected)].second);
                    model.cursor = expected;
                }
            }
            if (model.cursor >= 0) {
                ASSERT_EQ(list.CurrentNode()->NumericID, model.events[static_cast<std::size_t>(model.cursor)].second);
            }
        }
        std::vector<std::pair<std::uint32_t, std::uint32_t>> expectedChain;
        for (const auto& [t, n] : model.events)
            expectedChain.emplace_back(n, t);
        ASSERT_EQ(chain(list), expectedChain);

        // Loading the same events in the order they were added gives the same chain and cursor.
        TimedEventListSpec spec;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> byNumber(model.events);
        std::sort(byNumber.begin(), byNumber.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
        for (const auto& [t, n] : byNumber)
            spec.events.push_back({static_cast<std::int32_t>(n), t, 0});
        TAuEventList loaded;
        load(loaded, spec);
        ASSERT_EQ(chain(loaded), expectedChain);
        if (!byNumber.empty()) {
            ASSERT_EQ(loaded.CurrentNode()->NumericID, byNumber.back().second);
        }
    }
}

}  // namespace
