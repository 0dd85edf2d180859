// Decoding speed of the player's decoder: a lesson-sized picture (640 x 360, Motion JPEG, 25 frames a
// second, with 44.1 kHz PCM sound) and an Ogg Vorbis listening track, from memory, converted to the
// player's output (32-bit RGB pictures, 16-bit stereo at 44.1 kHz).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/media/MediaDecoder.h"
#include "tools/fixtures/MediaWriter.h"

namespace {

using platform::media::MediaDecoder;

void decodeAll(benchmark::State& state, const std::shared_ptr<const std::vector<std::uint8_t>>& bytes,
               const char* extension, double seconds)
{
    MediaDecoder::Options options;
    options.audioRate = 44100;
    for (auto _ : state) {
        MediaDecoder decoder(bytes, extension, options);
        MediaDecoder::Kind kind{};
        platform::media::AudioChunk audio;
        platform::media::VideoFrame video;
        int pieces = 0;
        while (decoder.next(kind, audio, video))
            ++pieces;
        benchmark::DoNotOptimize(pieces);
    }
    // Seconds of media decoded per second of work.
    state.counters["media_s_per_s"] =
        benchmark::Counter(seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_DecodeMovie(benchmark::State& state)
{
    static const auto bytes = std::make_shared<const std::vector<std::uint8_t>>(
        fixtures::writeMovie({4.0, 640, 360, 25, true, {4.0, 44100, 2, 440}}));
    decodeAll(state, bytes, ".mov", 4.0);
}
BENCHMARK(BM_DecodeMovie)->Unit(benchmark::kMillisecond);

void BM_DecodeVorbis(benchmark::State& state)
{
    static const auto bytes = std::make_shared<const std::vector<std::uint8_t>>(
        fixtures::writeOggVorbis({20.0, 44100, 2, 440}));
    decodeAll(state, bytes, ".ogg", 20.0);
}
BENCHMARK(BM_DecodeVorbis)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
