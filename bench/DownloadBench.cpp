// The chapter download against the loopback server: a large source streamed to disk, the same beside
// "curl -o" of the same file from the same server, and the queue built over a chapter of many sources
// already complete (the part that runs on the main thread).
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "client/browser/TSingleDownload.h"
#include "client/services/Configuration.h"
#include "client/services/LocalSourceFile.h"
#include "client/services/PartialFile.h"
#include "platform/core/Stream.h"
#include "tools/server/HttpServer.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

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

// The loopback server of the large source: its bytes from the "fstart" offset.
struct LargeSourceServer {
    explicit LargeSourceServer(std::size_t size) : bytes(size, 'x')
    {
        server.route("/down.php", [this](const server::HttpRequest& request) {
            const std::size_t start = std::stoull(request.query("fstart").value_or("0"));
            server::HttpResponse response = server::HttpResponse::text(bytes.substr(std::min(start, bytes.size())));
            response.contentType = "application/octet-stream";
            return response;
        });
        server.start();
        chapter.ChapterId = "1";
        chapter.GetChapterSource(0).SourceName = "big.dat";
        chapter.GetChapterSource(0).Size = static_cast<std::int32_t>(size);
        chapter.GetChapterSource(0).Uri = server.baseUrl() + "/down.php";
    }
    ~LargeSourceServer() { server.stop(); }

    // Seconds the chapter download takes to bring the source in whole, from nothing on disk; negative
    // when the file is not whole.
    double download(platform::WorkerHost& host) const
    {
        const std::string path = *client::LocalSourcePath("big.dat");
        std::filesystem::remove(path);
        const auto start = Clock::now();
        auto made = std::make_unique<client::TSingleDownload>();
        made->SetDownloadInfo(chapter);
        auto control = client::TSingleDownload::StartTheDownload(std::move(made), {}, host);
        while (!control->finished())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        const double took = std::chrono::duration<double>(Clock::now() - start).count();
        return client::PartialFile::IsWhole(path, static_cast<std::int64_t>(bytes.size())) ? took : -1;
    }

    std::string bytes;
    server::HttpServer server;
    client::TSingleChapterItem chapter{1};
};

void BM_DownloadLargeSource(benchmark::State& state)
{
    const LargeSourceServer source(static_cast<std::size_t>(state.range(0)) << 20);
    DataFolder folder;
    platform::WorkerHost host;
    for (auto _ : state) {
        const double took = source.download(host);
        if (took < 0)
            state.SkipWithError("the file is incomplete");
        state.SetIterationTime(took);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(source.bytes.size()));
    host.shutdown();
}
BENCHMARK(BM_DownloadLargeSource)->Arg(64)->Unit(benchmark::kMillisecond)->UseManualTime();

// Seconds "curl -s -o out url" takes, process start included; negative when it fails.
double curlDownload(const std::string& url, const std::string& out)
{
    std::filesystem::remove(out);
    std::vector<std::string> arguments = {"curl", "-s", "-o", out, url};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const auto start = Clock::now();
    pid_t child = 0;
    if (posix_spawnp(&child, "curl", nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The chapter download beside "curl -o" of the same address from the same loopback server, into the
// same folder, taking turns which goes first (the machine is shared with other work): each one's
// median rate, and the ratio of the median times (below 1: ours is faster). Each iteration runs both.
void BM_DownloadBesideCurl(benchmark::State& state)
{
    const LargeSourceServer source(static_cast<std::size_t>(state.range(0)) << 20);
    DataFolder folder;
    platform::WorkerHost host;
    client::TSingleDownloadItem item;
    item.Uri = source.chapter.GetChapterSource(0).Uri;
    item.SourceName = "big.dat";
    item.ClassID = "0";
    item.ParentID = "1";
    const std::string url = client::TSingleDownload::RequestAddress(item, 0, "");
    const std::string out = folder.path + "/curl.out";
    std::vector<double> ours;
    std::vector<double> theirs;
    for (auto _ : state) {
        const bool oursFirst = ours.size() % 2 == 0;
        const double first = oursFirst ? source.download(host) : curlDownload(url, out);
        const double second = oursFirst ? curlDownload(url, out) : source.download(host);
        if (first < 0 || second < 0 || std::filesystem::file_size(out) != source.bytes.size()) {
            state.SkipWithError("a download failed");
            break;
        }
        ours.push_back(oursFirst ? first : second);
        theirs.push_back(oursFirst ? second : first);
        state.SetIterationTime(first + second);
    }
    const double megabytes = static_cast<double>(source.bytes.size()) / 1e6;
    state.counters["client_MBps"] = megabytes / median(ours);
    state.counters["curl_MBps"] = megabytes / median(theirs);
    state.counters["time_ratio"] = median(ours) / median(theirs);
    host.shutdown();
}
BENCHMARK(BM_DownloadBesideCurl)->Arg(300)->Iterations(9)->Unit(benchmark::kMillisecond)->UseManualTime();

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
