// The catalogue and the chapter list on large inputs: comparing a folder's reply with a class file of
// thousands of lines, building a folder from that file, and reading a long chapter list.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "client/browser/ChapterListData.h"
#include "client/browser/ClassIconFile.h"
#include "tests/support/HeapUsage.h"

#include <sys/resource.h>

namespace {

std::vector<std::string> classFile(int lines)
{
    std::vector<std::string> file;
    for (int i = 0; i < lines; ++i)
        file.push_back(std::to_string(1000 + i) + " icon_" + std::to_string(i) + " 20260101 " + std::to_string(3 + i % 50) +
                       " 0 " + std::to_string(i % 17) + " 1 课程 " + std::to_string(i));
    return file;
}

void BM_CollectIconsToUpdate(benchmark::State& state)
{
    const auto lines = classFile(static_cast<int>(state.range(0)));
    std::vector<std::unique_ptr<client::TClassIconItem>> reply;
    for (int i = 0; i < 60; ++i) {
        auto item = client::ClassIconItemFromLine(lines[static_cast<std::size_t>(i * 37) % lines.size()]);
        // Items 0, 3, 6 … 57 (20 of the 60) get a different UpdateTime, and the other 40 keep the
        // time read from their line, so the comparison meets both changed and unchanged entries.
        item->UpdateTime = i % 3 == 0 ? "20260102" : item->UpdateTime;
        reply.push_back(std::move(item));
    }
    for (auto _ : state) {
        // The file is copied on each iteration because CollectIconsToUpdate takes its lines by
        // non-const reference, so every pass starts from the same file; the copy's cost falls
        // inside the timed loop.
        auto copy = lines;
        benchmark::DoNotOptimize(client::CollectIconsToUpdate(copy, reply));
    }
}
BENCHMARK(BM_CollectIconsToUpdate)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_IconListFromLines(benchmark::State& state)
{
    const auto lines = classFile(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(client::IconListFromLines(lines, "3", nullptr));
}
BENCHMARK(BM_IconListFromLines)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_ParseChapterList(benchmark::State& state)
{
    // Builds 500 items, each with one package of 10 sources. Names, sizes and versions are single
    // strings of "#"-separated values wrapped in "[" and "]"; for item 0 the names string is
    // "[c0_0.dat#c0_1.dat#…#c0_9.dat]".
    std::string text = R"({"classid":20,"items":[)";
    for (int c = 0; c < 500; ++c) {
        std::string names = "[", sizes = "[", versions = "[";
        for (int s = 0; s < 10; ++s) {
            const std::string sep = s == 0 ? "" : "#";
            names += sep + "c" + std::to_string(c) + "_" + std::to_string(s) + ".dat";
            sizes += sep + std::to_string(100000 + s);
            versions += sep + "1";
        }
        // Items after the first are preceded by a comma, so the items array stays well-formed
        // JSON.
        text += (c == 0 ? "" : ",") + std::string(R"({"name":"第一课","id":)") + std::to_string(c) +
                R"(,"playtype":1,"package":[{"uri":"http://127.0.0.1/src","name":")" + names + "]\",\"size\":\"" + sizes +
                "]\",\"version\":\"" + versions + "]\"}]}";
    }
    text += "]}";
    for (auto _ : state)
        benchmark::DoNotOptimize(client::ParseChapterList(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ParseChapterList)->Unit(benchmark::kMicrosecond);

// A small reply listing very many sources: one package of 100,000 sources under a 2,000-byte address
// (about 602 KB). Reports the parse time, the memory the parsed list holds and the process's peak.
void BM_ParseChapterListManySources(benchmark::State& state)
{
    // Each list is "[a#a#…#a]" with 100,000 one-character values, about 200,000 bytes apiece; the
    // three lists plus the 2,000-byte address give the reply's size of about 602 KB.
    std::string names = "[", sizes = "[", versions = "[";
    for (int i = 0; i < 100000; ++i) {
        const char* sep = i == 0 ? "" : "#";
        names += std::string(sep) + "a";
        sizes += std::string(sep) + "1";
        versions += std::string(sep) + "1";
    }
    const std::string text = R"({"classid":1,"items":[{"name":"c","id":1,"playtype":1,"package":[{"uri":"http://h/)" +
                             std::string(2000, 'u') + R"(","name":")" + names + R"(]","size":")" + sizes +
                             R"(]","version":")" + versions + R"(]"}]}]})";
    std::size_t held = 0;
    for (auto _ : state) {
        // The heap figure is taken while the parsed reply is still alive, so it counts what the
        // list holds; only the last iteration's value reaches the counter.
        const std::size_t before = testsupport::heapBytesInUse();
        auto reply = client::ParseChapterList(text);
        held = testsupport::heapBytesInUse() - before;
        benchmark::DoNotOptimize(reply);
    }
    rusage usage{};
    // ru_maxrss is read as kilobytes here, so dividing by 1024 gives MiB.
    getrusage(RUSAGE_SELF, &usage);
    state.counters["reply_KB"] = static_cast<double>(text.size()) / 1024;
    state.counters["held_MiB"] = static_cast<double>(held) / (1 << 20);
    state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024;
}
BENCHMARK(BM_ParseChapterListManySources)->Unit(benchmark::kMillisecond);

// Pictures of a 4,000-class catalogue arriving one by one: each class's line is put in place in memory.
void BM_ClassFileLinesForArrivingPictures(benchmark::State& state)
{
    const auto lines = classFile(static_cast<int>(state.range(0)));
    std::vector<std::unique_ptr<client::TClassIconItem>> arrived;
    for (const std::string& line : lines)
        arrived.push_back(client::ClassIconItemFromLine(line));
    for (auto _ : state) {
        // The holder is rebuilt from the file on every iteration, so its construction is timed
        // along with the 4000 updates.
        client::ClassIconLines held(lines);
        for (const auto& item : arrived)
            held.update(*item);
        benchmark::DoNotOptimize(held.lines().data());
    }
}
BENCHMARK(BM_ClassFileLinesForArrivingPictures)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
