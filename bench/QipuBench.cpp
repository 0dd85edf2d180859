// Writing a whole record as move text and reading it back, for records of 100,000 and 1,000,000
// moves with variations, nested variations, comments and marks. Linear work shows as a constant time
// per move across the two sizes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "records/MoveText.h"
#include "records/TAliasQipu.h"

namespace {

using Record = records::fordead::TAliasQipu;

std::string point(int n)
{
    return records::CorNumToStr(1 + n % 19) + records::CorNumToStr(1 + (n / 19) % 19);
}

// A main line with a variation of 8 moves at every 10th move, a nested variation of 4 moves in every
// third variation, a comment on every 5th move and marks on every 7th.
std::string recordText(int moves)
{
    std::string text;
    int made = 0;
    const auto move = [&](std::string& out, int colour) {
        out += colour == 1 ? 'B' : 'W';
        out += '[' + point(made) + ']';
        if (made % 5 == 0)
            out += "<C 第" + std::to_string(made) + "手：好棋，注意 <这里> 的变化/C>";
        if (made % 7 == 0)
            out += "<T A" + point(made + 1) + "B" + point(made + 2) + "/T>";
        ++made;
    };
    for (int i = 0; made < moves; ++i) {
        move(text, 1 + i % 2);
        if (i % 10 == 9) {
            text += "<V ";
            for (int v = 0; v < 8; ++v) {
                move(text, 2 - (i + v) % 2);
                if (v == 1 && i % 30 == 29) {
                    text += "<V ";
                    for (int n = 0; n < 4; ++n) {
                        move(text, 1 + (i + v + n) % 2);
                        text += ';';
                    }
                    text += "/V>";
                }
                text += ';';
            }
            text += "/V>";
        }
        text += ';';
    }
    return text;
}

void BM_WriteThenReadRecord(benchmark::State& state)
{
    const auto moves = static_cast<int>(state.range(0));
    Record original;
    original.CurrentStep = original.ParseContent(recordText(moves));
    std::size_t textBytes = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::string text = original.Content()->SGFStr();
        auto copy = std::make_unique<Record>();
        copy->CurrentStep = copy->ParseContent(text);
        benchmark::DoNotOptimize(copy->CurrentStep);
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        seconds += elapsed;
        state.SetIterationTime(elapsed);
        textBytes = text.size();
        copy.reset();  // destroying the copy is not part of the measured work
    }
    state.counters["moves"] = moves;
    state.counters["text_MB"] = static_cast<double>(textBytes) / 1e6;
    state.counters["ns_per_move"] = seconds * 1e9 / (static_cast<double>(state.iterations()) * moves);
}
BENCHMARK(BM_WriteThenReadRecord)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
