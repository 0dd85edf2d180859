// The event list of a listening lesson: reading long lists (in time order and shuffled), the play clock
// walking through them tick by tick, and seeks. Inserting a shuffled list one event at a time (each
// insert walks from the previous one) is measured beside the bulk read for comparison.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "client/study/TAuEventList.h"
#include "platform/core/Stream.h"
#include "tools/fixtures/TimedEventWriter.h"

namespace {

using client::study::TAuEventList;

// n events 0 to 600 ms apart (about five minutes per thousand events).
std::vector<fixtures::TimedEventSpec> lessonEvents(std::int64_t n, bool shuffled)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<std::uint32_t> gap(0, 600);
    std::vector<fixtures::TimedEventSpec> events;
    std::uint32_t t = 0;
    for (std::int64_t k = 0; k < n; ++k) {
        t += gap(rng);
        events.push_back({static_cast<std::int32_t>(k), t, 117 * k});
    }
    if (shuffled)
        std::shuffle(events.begin(), events.end(), rng);
    return events;
}

// Loads n events in time order into list; returns them.
std::vector<fixtures::TimedEventSpec> loadLesson(TAuEventList& list, std::int64_t n)
{
    auto events = lessonEvents(n, false);
    platform::MemoryStream stream(fixtures::timedEventListBytes({.events = events}));
    list.LoadFromStream(stream);
    return events;
}

void readList(benchmark::State& state, bool shuffled)
{
    const std::vector<std::uint8_t> bytes = fixtures::timedEventListBytes({.events = lessonEvents(state.range(0), shuffled)});
    TAuEventList list;
    platform::MemoryStream stream{std::span<const std::uint8_t>(bytes)};
    for (auto _ : state) {
        stream.seek(0);
        list.LoadFromStream(stream);
        benchmark::DoNotOptimize(list.Head());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

void BM_ReadInTimeOrder(benchmark::State& state)
{
    readList(state, false);
}
BENCHMARK(BM_ReadInTimeOrder)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_ReadShuffled(benchmark::State& state)
{
    readList(state, true);
}
BENCHMARK(BM_ReadShuffled)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_InsertShuffledOneByOne(benchmark::State& state)
{
    const auto events = lessonEvents(state.range(0), true);
    for (auto _ : state) {
        TAuEventList list;
        for (const auto& e : events)
            list.AddItem({.NumericID = static_cast<std::uint32_t>(e.numericId), .TimePoint = e.timePoint, .StreamPos = e.streamPos});
        benchmark::DoNotOptimize(list.Head());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_InsertShuffledOneByOne)->Arg(10'000)->Arg(40'000)->Unit(benchmark::kMillisecond);

// The whole lesson played by 200 ms ticks, as the listening screen's clock drives it.
void BM_ClockTicksThroughTheLesson(benchmark::State& state)
{
    TAuEventList list;
    const auto events = loadLesson(list, state.range(0));
    const std::uint32_t end = events.back().timePoint;
    std::int64_t ticks = 0;
    for (auto _ : state) {
        list.MoveTo(0, true);
        for (std::uint32_t t = 0; t <= end; t += 200) {
            benchmark::DoNotOptimize(list.MoveTo(t, false));
            ++ticks;
        }
    }
    state.SetItemsProcessed(ticks);
    state.counters["ticks/lesson"] = static_cast<double>(end / 200 + 1);
}
BENCHMARK(BM_ClockTicksThroughTheLesson)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// Seeks to random times of a long lesson.
void BM_Seek(benchmark::State& state)
{
    TAuEventList list;
    const auto events = loadLesson(list, state.range(0));
    std::mt19937 rng(11);
    std::uniform_int_distribution<std::uint32_t> time(0, events.back().timePoint);
    for (auto _ : state)
        benchmark::DoNotOptimize(list.MoveTo(time(rng), true));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Seek)->Arg(10'000)->Arg(1'000'000);

}  // namespace

BENCHMARK_MAIN();
