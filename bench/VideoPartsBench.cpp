// Preparing a video chapter for the player, as the dashboard does when the student presses play: three
// ".dat" parts of a 64 MiB movie read from disk and joined, plain and compressed (the joined whole then
// inflated). The compressed movie is poorly compressible, as real video is.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "client/services/BaseDataStructure.h"
#include "client/services/LocalSourceFile.h"
#include "client/study/VideoParts.h"
#include "platform/core/Stream.h"
#include "platform/core/Zlib.h"

namespace {

constexpr std::size_t kMovieBytes = std::size_t{64} << 20;

// Bytes that look like compressed video: random but for a short repeating header every 4 KiB.
std::string movieBytes()
{
    std::string movie(kMovieBytes, '\0');
    std::uint64_t state = 88172645463325252ull;
    for (std::size_t i = 0; i < movie.size(); ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        movie[i] = (i % 4096) < 16 ? static_cast<char>(i % 16) : static_cast<char>(state);
    }
    return movie;
}

struct ChapterFolder {
    explicit ChapterFolder(bool compressed)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "amber-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        path = pattern + "/";
        const std::string movie = movieBytes();
        std::string stored = movie;
        if (compressed) {
            const auto packed = platform::deflateBuffer({reinterpret_cast<const std::uint8_t*>(movie.data()), movie.size()}, 1);
            stored = std::string("\xE0\x07", 2) + std::string(packed.begin(), packed.end());
        }
        const std::size_t third = stored.size() / 3;
        chapter = client::TSingleChapterItem(3);
        for (int i = 0; i < 3; ++i) {
            client::TChapterSourceItem source;
            source.SourceName = "lesson_0" + std::to_string(i + 1) + ".dat";
            chapter.SetChapterSource(i, source);
            const std::string part = stored.substr(i * third, i == 2 ? std::string::npos : third);
            platform::writeWholeFile(path + *client::LocalSourceFileName(source.SourceName),
                                     {reinterpret_cast<const std::uint8_t*>(part.data()), part.size()});
        }
    }
    ~ChapterFolder() { std::filesystem::remove_all(path); }

    std::string path;
    client::TSingleChapterItem chapter;
};

void prepareVideo(benchmark::State& state, bool compressed)
{
    ChapterFolder folder(compressed);
    for (auto _ : state) {
        auto video = client::study::JoinChapterVideo(folder.chapter, folder.path);
        auto movie = video.parts->finish();
        if (static_cast<std::size_t>(movie->size()) != kMovieBytes)
            state.SkipWithError("the movie came out wrong");
        benchmark::DoNotOptimize(movie->data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kMovieBytes));
}

void BM_JoinPlainVideoParts(benchmark::State& state)
{
    prepareVideo(state, false);
}
BENCHMARK(BM_JoinPlainVideoParts)->Unit(benchmark::kMillisecond);

void BM_JoinAndInflateCompressedVideoParts(benchmark::State& state)
{
    prepareVideo(state, true);
}
BENCHMARK(BM_JoinAndInflateCompressedVideoParts)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
