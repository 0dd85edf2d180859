// The chapter download against the loopback server: a large source streamed to disk, and the queue
// built over a chapter of many sources already complete (the part that runs on the main thread).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "client/browser/TSingleDownload.h"
#include "client/services/Configuration.h"
#include "client/services/LocalSourceFile.h"
#include "platform/core/Stream.h"
#include "tools/server/HttpServer.h"

namespace {

struct DataFolder {
    DataFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "amber-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        path = pattern;
        client::AppBasePath = path + "/";
        std::filesystem::create_directories(client::AppBasePath + client::DataFolder);
    }
    ~DataFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

void BM_DownloadLargeSource(benchmark::State& state)
{
    const auto size = static_cast<std::size_t>(state.range(0)) << 20;
    const std::string bytes(size, 'x');
    server::HttpServer server;
    server.route("/down.php", [&bytes](const server::HttpRequest& request) {
        const std::size_t start = std::stoull(request.query("fstart").value_or("0"));
        server::HttpResponse response = server::HttpResponse::text(bytes.substr(std::min(start, bytes.size())));
        response.contentType = "application/octet-stream";
        return response;
    });
    server.start();
    DataFolder folder;
    client::TSingleChapterItem chapter(1);
    chapter.ChapterId = "1";
    chapter.GetChapterSource(0).SourceName = "big.dat";
    chapter.GetChapterSource(0).Size = static_cast<std::int32_t>(size);
    chapter.GetChapterSource(0).Uri = server.baseUrl() + "/down.php";
    platform::WorkerHost host;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(*client::LocalSourcePath("big.dat"));
        auto download = std::make_unique<client::TSingleDownload>();
        download->SetDownloadInfo(chapter);
        state.ResumeTiming();
        auto control = client::TSingleDownload::StartTheDownload(std::move(download), {}, host);
        while (!control->finished())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (std::filesystem::file_size(*client::LocalSourcePath("big.dat")) != size)
            state.SkipWithError("the file is incomplete");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(size));
    host.shutdown();
    server.stop();
}
BENCHMARK(BM_DownloadLargeSource)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QueueOfCompleteChapter(benchmark::State& state)
{
    const auto count = static_cast<std::int32_t>(state.range(0));
    DataFolder folder;
    client::TSingleChapterItem chapter(count);
    chapter.ChapterId = "1";
    for (std::int32_t i = 0; i < count; ++i) {
        auto& source = chapter.GetChapterSource(i);
        source.SourceName = "part" + std::to_string(i) + ".dat";
        source.Size = 100;
        platform::FileStream file(*client::LocalSourcePath(source.SourceName), platform::FileStream::Mode::Create);
        file.writeExact(std::string(100, 'p'));
    }
    for (auto _ : state) {
        client::TSingleDownload download;
        download.SetDownloadInfo(chapter);
        benchmark::DoNotOptimize(download.DownloadItems().size());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * count);
}
BENCHMARK(BM_QueueOfCompleteChapter)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
