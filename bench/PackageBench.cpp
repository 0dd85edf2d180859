// Loading a 64 MiB package of realistic entries against a bare zlib inflate of the same entries.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <zlib.h>

#include "platform/core/Stream.h"
#include "platform/core/Zlib.h"
#include "records/zipPackage.h"
#include "tools/fixtures/PackageWriter.h"

namespace {

constexpr std::size_t kTotal = std::size_t{64} << 20;

// A mix like a real course: problem records (text with variations and comments), small configs, and
// pictures (already-compressed bytes).
fixtures::PackageWriter realisticPackage()
{
    fixtures::PackageWriter writer;
    std::mt19937 rng(12345);
    const char* letters = "abcdefghijklmnopqrs";
    std::size_t total = 0;
    for (int i = 0; total < kTotal; ++i) {
        std::vector<std::uint8_t> content;
        if (i % 3 == 0) {
            content.resize(20000 + rng() % 60000);
            for (auto& b : content)
                b = static_cast<std::uint8_t>(rng());
            writer.add("images\\pic" + std::to_string(i) + ".png", std::move(content));
        } else {
            std::string text = "(;GM[1]FF[4]SZ[19]C[第" + std::to_string(i) + "题 黑先活]";
            const std::size_t target = 5000 + rng() % 50000;
            while (text.size() < target) {
                text += (rng() % 7 == 0) ? "(" : "";
                text += ";B[";
                text += letters[rng() % 19];
                text += letters[rng() % 19];
                text += "]";
                if (rng() % 5 == 0)
                    text += "C[好手！注意这里的变化]";
                text += (rng() % 7 == 0) ? ")" : "";
            }
            text += ")";
            writer.add("problems\\p" + std::to_string(i) + ".sgf", text);
        }
        total += writer.entries.back().content.size();
    }
    return writer;
}

void BM_LoadPackageVsBareInflate(benchmark::State& state)
{
    static const fixtures::PackageWriter writer = realisticPackage();
    static const fixtures::PackageLayout layout = writer.layout();
    const std::string path = (std::filesystem::temp_directory_path() / "amber-bench-package.dat").string();
    platform::writeWholeFile(path, layout.bytes);

    std::size_t totalInflated = 0;
    for (const auto& e : writer.entries)
        totalInflated += e.content.size();
    std::vector<std::uint8_t> scratch(totalInflated);

    double loadSeconds = 0;
    double inflateSeconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        records::tZipRecord package;
        const platform::ByteBuffer file = platform::readWholeFile(path);
        package.loadFromBytes(file.span(), path, records::kMaxPackageInflated, static_cast<unsigned>(state.range(0)));
        benchmark::DoNotOptimize(package.dataStream.data());
        const auto t1 = std::chrono::steady_clock::now();

        // The bare work: uncompress every entry into a buffer of known size.
        std::size_t at = 0;
        for (std::size_t i = 0; i < writer.entries.size(); ++i) {
            const std::size_t begin = layout.entryOffsets[i];
            const std::size_t end = i + 1 < layout.entryOffsets.size() ? layout.entryOffsets[i + 1] : layout.reservedStart;
            uLongf outLength = static_cast<uLongf>(scratch.size() - at);
            uncompress(scratch.data() + at, &outLength, layout.bytes.data() + begin, static_cast<uLong>(end - begin));
            at += outLength;
        }
        benchmark::DoNotOptimize(scratch.data());
        const auto t2 = std::chrono::steady_clock::now();
        loadSeconds += std::chrono::duration<double>(t1 - t0).count();
        inflateSeconds += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    const double mib = static_cast<double>(totalInflated) / (1 << 20) * static_cast<double>(state.iterations());
    state.counters["load_MiBps"] = mib / loadSeconds;
    state.counters["bare_inflate_MiBps"] = mib / inflateSeconds;
    state.counters["ratio"] = inflateSeconds / loadSeconds;
    state.counters["entries"] = static_cast<double>(writer.entries.size());
    std::filesystem::remove(path);
}
// Argument: load threads (1, or 0 for as many as help); the bare inflate is always one thread.
BENCHMARK(BM_LoadPackageVsBareInflate)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

// A 117 KB package whose directory lists five million entries stored in no bytes: the load must be
// refused quickly, without building a directory or an index for them.
void BM_RefuseHostilePackage(benchmark::State& state)
{
    static const std::vector<std::uint8_t> bytes = fixtures::emptyEntriesPackage(5'000'000);
    for (auto _ : state) {
        records::tZipRecord package;
        try {
            package.loadFromBytes(bytes, "hostile");
            state.SkipWithError("the hostile package loaded");
            break;
        } catch (const records::PackageError&) {
        }
    }
    state.counters["file_KB"] = static_cast<double>(bytes.size()) / 1e3;
}
BENCHMARK(BM_RefuseHostilePackage)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
