// The catalogue and the chapter list on large inputs: comparing a folder's reply with a class file of
// thousands of lines, building a folder from that file, and reading a long chapter list.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "client/browser/ChapterListData.h"
#include "client/browser/ClassIconFile.h"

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
        item->UpdateTime = i % 3 == 0 ? "20260102" : item->UpdateTime;
        reply.push_back(std::move(item));
    }
    for (auto _ : state) {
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
    std::string text = R"({"classid":20,"items":[)";
    for (int c = 0; c < 500; ++c) {
        std::string names = "[", sizes = "[", versions = "[";
        for (int s = 0; s < 10; ++s) {
            const std::string sep = s == 0 ? "" : "#";
            names += sep + "c" + std::to_string(c) + "_" + std::to_string(s) + ".dat";
            sizes += sep + std::to_string(100000 + s);
            versions += sep + "1";
        }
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

}  // namespace

BENCHMARK_MAIN();
