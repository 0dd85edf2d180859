// Reading a listening lesson of an hour: a game of 300 moves shown over 3600 events (one a second,
// each frame a whole position with its numbers), and 28 MiB of audio (an hour at 64 kbit/s).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "client/study/ListeningLessonFile.h"
#include "tools/fixtures/BoardFrameWriter.h"
#include "tools/fixtures/ListeningLessonWriter.h"
#include "tools/fixtures/RecordFileWriter.h"
#include "tools/fixtures/TimedEventWriter.h"

namespace {

// Builds 300 frames that keep growing, so frame k carries every stone and number from moves 1 to
// k+1. Move k is at column 1 + 7k mod 19 and row 1 + (11k + k/19) mod 19; move 1 lands on column
// 8, row 12.
std::vector<std::uint8_t> hourLesson()
{
    std::vector<fixtures::FrameSpec> frames;
    fixtures::FrameSpec frame{.numbers = true, .countStart = 0};
    std::string moves;
    for (int k = 0; k < 300; ++k) {
        const int column = 1 + (k * 7) % 19;
        const int row = 1 + (k * 11 + k / 19) % 19;
        frame.stones.push_back({column, row, k % 2 + 1});
        frame.numbered.push_back({static_cast<std::uint8_t>(row - 1), static_cast<std::uint8_t>(column - 1), k + 1});
        frame.lastNumber = k + 1;
        frame.column = static_cast<std::uint8_t>(column);
        frame.row = static_cast<std::uint8_t>(row);
        // Each frame's timestamp is 12,000 ms after the previous one, which matches the events
        // below changing frame every 12 seconds.
        frame.timeStamp = static_cast<std::uint32_t>(k) * 12000;
        frames.push_back(frame);
        moves += std::string(k % 2 ? "W[" : "B[") + char('A' + column - 1) + char('A' + row - 1) + "];";
    }
    // frameStream fills this with one byte offset per frame; the events index it up to 3599 / 12 =
    // 299, so it must hold all 300.
    std::vector<std::int64_t> offsets;
    fixtures::ListeningLessonSpec spec;
    spec.frames = fixtures::frameStream(frames, &offsets);
    fixtures::TimedEventListSpec events;
    for (std::uint32_t second = 0; second < 3600; ++second)
        events.events.push_back({static_cast<std::int32_t>(second + 1), second * 1000, offsets[second / 12]});
    spec.events = fixtures::timedEventListBytes(events);
    fixtures::RecordTextSpec text;
    text.steps = moves + "\r\n";
    spec.record = fixtures::recordFile({.text = fixtures::recordText(text)});
    spec.audio.assign(std::size_t{28} << 20, 0x5A);
    return fixtures::listeningLessonBytes(spec);
}

void BM_ReadHourLesson(benchmark::State& state)
{
    const std::vector<std::uint8_t> file = hourLesson();
    for (auto _ : state) {
        auto lesson = client::study::readListeningLesson(file);
        benchmark::DoNotOptimize(lesson);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_ReadHourLesson)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
