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
    for (int i = 0;; ++i) {
        if (made >= moves)  // `move` counts the moves made
            break;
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

std::string repeated(const std::string& piece, int times)
{
    std::string text;
    text.reserve(piece.size() * static_cast<std::size_t>(times));
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// Hostile texts of about 1 MB and 10 MB: nesting far beyond the depth limit, and move blocks that
// never close. Reading them stays linear in their length.
void BM_ReadHostileText(benchmark::State& state)
{
    const int times = static_cast<int>(state.range(1));
    const std::string text = state.range(0) == 0
                                 ? repeated("B[AA]<C x/C><V ", times) + "B[AA];" + repeated("/V>;", times)
                                 : repeated("B[AA]<V W[BB];", times) + repeated("<R B[CC];", times);
    for (auto _ : state) {
        Record record;
        benchmark::DoNotOptimize(record.ParseContent(text));
    }
    state.counters["text_MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_ReadHostileText)
    ->Args({0, 55000})
    ->Args({0, 550000})
    ->Args({1, 45000})
    ->Args({1, 450000})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
