// The practice's loading work: reading a long problem list in code page 936, finding and loading
// problems from an exercise package (record files and SGF), and the zoom onto a problem's stones.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "client/study/ExercisePackage.h"
#include "client/study/PracticeLayout.h"
#include "platform/core/TextCodec.h"
#include "records/zipPackage.h"
#include "tools/fixtures/PackageWriter.h"
#include "tools/fixtures/RecordFileWriter.h"

namespace {

using namespace client::practice;

// Builds a problem's file name from its number and kind; for example, k = 2 with sgf true gives
// 第2题.sgf, and k = 3 with sgf false gives 第3题.qp.
std::string problemName(std::int64_t k, bool sgf)
{
    return "第" + std::to_string(k) + "题" + (sgf ? ".sgf" : ".qp");
}

void BM_ReadProblemList(benchmark::State& state)
{
    std::string list;
    // Even numbers are SGF problems and odd ones record files, the same split that exercisePackage
    // uses. Every name ends in CRLF.
    for (std::int64_t k = 1; k <= state.range(0); ++k)
        list += problemName(k, k % 2 == 0) + "\r\n";
    // The list is turned into code page 936 once, before timing, so only ReadProblemList's reading
    // of those bytes is measured.
    const std::string bytes = platform::utf8ToCp936(list);
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadProblemList(bytes));
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_ReadProblemList)->Arg(100)->Arg(10000);

// A chapter of n problems, half record files and half SGF, each a problem with a few variations.
records::tZipRecord exercisePackage(std::int64_t n)
{
    fixtures::PackageWriter writer;
    std::string list;
    const std::string steps = "W[AA]<V B[EE];W[FF];/V><V B[GG];/V>;B[DD];W[QQ];B[RR]<E 1/E>;\r\n";
    const std::string sgf = "(;GM[1]SZ[19]AB[cc][dd][ee]AW[ff][gg]C[黑先];B[hh](;W[ii];B[jj]C[正解])(;W[kk];B[ll]))";
    for (std::int64_t k = 1; k <= n; ++k) {
        // This gives the package the same even and odd split as the list, so each listed name has
        // an entry.
        const bool isSgf = k % 2 == 0;
        const std::string name = problemName(k, isSgf);
        list += name + "\r\n";
        if (isSgf)
            writer.add(name, sgf);
        else
            writer.add(name, fixtures::recordFile({.text = fixtures::recordText({.steps = steps})}));
    }
    // The list is stored in code page 936 under chapter1.txt, which is the name
    // BM_LoadEveryProblem reads back.
    writer.add("chapter1.txt", platform::utf8ToCp936(list));
    records::tZipRecord package;
    package.loadFromBytes(writer.build(), "bench.exercise");
    return package;
}

void BM_LoadEveryProblem(benchmark::State& state)
{
    // The package and its list are built before the timed loop, so each iteration times only the
    // loading of every listed problem.
    records::tZipRecord package = exercisePackage(state.range(0));
    platform::MemoryStream listBytes;
    package.LoadFileFromPackage("chapter1.txt", listBytes);
    const std::vector<std::string> names = ReadProblemList(listBytes.toString());
    platform::MemoryStream entry;
    for (auto _ : state) {
        for (const std::string& name : names) {
            if (!package.LoadFileFromPackage(name, entry)) {
                state.SkipWithError("a listed problem is missing");
                return;
            }
            // A new record for each problem; DoNotOptimize on its BoardSize keeps the load from
            // being optimised away.
            records::fordead::TAliasQipu record;
            LoadProblemRecord(name, entry, record);
            benchmark::DoNotOptimize(record.BoardSize);
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadEveryProblem)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_ZoomToStones(benchmark::State& state)
{
    int k = 0;
    for (auto _ : state) {
        // left and top step through a 15 x 15 grid of 4 x 5 boxes, repeating every 225 iterations;
        // for example, k = 16 gives the box {2, 2, 5, 6}.
        const int left = 1 + k % 15;
        const int top = 1 + (k / 15) % 15;
        benchmark::DoNotOptimize(zoomToStones({48, 148, 615, 615}, {48, 148}, 19, {left, top, left + 3, top + 4}));
        ++k;
    }
}
BENCHMARK(BM_ZoomToStones);

}  // namespace

BENCHMARK_MAIN();
