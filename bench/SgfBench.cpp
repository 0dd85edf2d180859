// Importing a 5 MB SGF file with many variations and comments, in UTF-8 (CA[UTF-8]) and in code page
// 936, and a 5 MB file whose nodes are all in the root sequence (every node converted). The figure that
// matters is MB/s of file read (goal: at least 50).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/core/TextCodec.h"
#include "records/SgfImport.h"

namespace {

std::string point(unsigned n)
{
    return {static_cast<char>('a' + n % 19), static_cast<char>('a' + (n / 19) % 19)};
}

// A root with setup stones and a comment, a main sequence, then top-level variations of 30 moves each
// with comments, marks and nested variations, until the file holds at least targetBytes.
std::string problemFile(std::size_t targetBytes)
{
    std::string sgf = "(;GM[1]FF[4]CA[UTF-8]SZ[19]PB[黑方]PW[白方]C[黑先活。注意 (1) 的变化; \"提示\" 见下]";
    sgf += "AB";
    for (unsigned i = 0; i < 12; ++i)
        sgf += "[" + point(i * 7) + "]";
    sgf += "AW";
    for (unsigned i = 0; i < 12; ++i)
        sgf += "[" + point(i * 11 + 3) + "]";
    unsigned n = 0;
    for (int i = 0; i < 20; ++i, ++n)
        sgf += std::string(";") + (i % 2 ? "W" : "B") + "[" + point(n) + "]C[第" + std::to_string(i) + "手]";
    while (sgf.size() < targetBytes) {
        sgf += "\n(";
        for (int i = 0; i < 30; ++i, ++n) {
            sgf += std::string(";") + (i % 2 ? "W" : "B") + "[" + point(n) + "]";
            if (i % 3 == 0)
                sgf += "C[这是第" + std::to_string(i) + "手的解说：好棋！Black threatens the corner \\] here; "
                       "白棋 (必须) 应对 <否则> 被吃]";
            if (i % 5 == 0)
                sgf += "TR[" + point(n + 1) + "]MA[" + point(n + 2) + "]LB[" + point(n + 3) + ":A]";
            if (i == 10)
                sgf += "(;W[" + point(n + 4) + "]C[变化一];B[" + point(n + 5) + "])(;W[" + point(n + 6) + "]C[变化二])";
        }
        sgf += ")";
    }
    sgf += ")";
    return sgf;
}

void importFile(benchmark::State& state, const std::string& file)
{
    std::vector<std::string> headers;
    std::string result;
    for (auto _ : state) {
        records::ImportSgfBytes(file, headers, result);
        benchmark::DoNotOptimize(result.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
    state.counters["file_MB"] = static_cast<double>(file.size()) / 1e6;
    state.counters["MB_per_s"] = benchmark::Counter(static_cast<double>(state.iterations() * file.size()) / 1e6,
                                                    benchmark::Counter::kIsRate);
}

void BM_ImportSgfUtf8(benchmark::State& state)
{
    static const std::string file = problemFile(5'000'000);
    importFile(state, file);
}
BENCHMARK(BM_ImportSgfUtf8)->Unit(benchmark::kMillisecond);

void BM_ImportSgfCodePage936(benchmark::State& state)
{
    static const std::string file = [] {
        std::string utf8 = problemFile(5'000'000);
        utf8.replace(utf8.find("CA[UTF-8]"), 9, "CA[GB2312]");
        return platform::utf8ToCp936(utf8);
    }();
    importFile(state, file);
}
BENCHMARK(BM_ImportSgfCodePage936)->Unit(benchmark::kMillisecond);

// All of the file in the root sequence: every node is converted.
void BM_ImportSgfLongMainLine(benchmark::State& state)
{
    static const std::string file = [] {
        std::string sgf = "(;CA[UTF-8]SZ[19]AB[aa][bb]";
        for (unsigned n = 0; sgf.size() < 5'000'000; ++n) {
            sgf += std::string(";") + (n % 2 ? "W" : "B") + "[" + point(n) + "]";
            if (n % 2 == 0)
                sgf += "C[第" + std::to_string(n) + "手：好棋 (a); b \\] c]TR[" + point(n + 1) + "]";
        }
        return sgf + ")";
    }();
    importFile(state, file);
}
BENCHMARK(BM_ImportSgfLongMainLine)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
