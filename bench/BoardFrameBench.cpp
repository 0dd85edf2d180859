// Reading a listening lesson's board frames: 10,000 frames of a game as it grows (every stone numbered,
// marks, teaching drawings and a stroke in the making on some), read one after the other. "decode"
// takes the frame layout alone; "show" has a board read each frame and prepare its redraw (the new
// position, its groups, the numbers, every drawing call of stones, frame layers and numbers) on a
// canvas that rasterises nothing. items_per_second is frames per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "boardview/BoardCore.h"
#include "boardview/BoardFrame.h"
#include "fuzz/NullCanvas.h"
#include "platform/core/ProgramFolder.h"
#include "platform/core/Stream.h"
#include "tests/boardview/FakeControls.h"
#include "tools/fixtures/BoardFrameWriter.h"

namespace {

constexpr int kFrames = 10'000;

// The frames of a 250-move game shown forty times over, each move a frame.
const std::vector<std::uint8_t>& lessonFrames()
{
    static const std::vector<std::uint8_t> bytes = [] {
        std::vector<fixtures::FrameSpec> frames;
        frames.reserve(kFrames);
        std::uint32_t seed = 12345;
        const auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return seed >> 8;
        };
        fixtures::FrameSpec spec;
        spec.numbers = true;
        std::vector<bool> taken(361, false);
        for (int k = 0; k < kFrames; ++k) {
            if (k % 250 == 0) {
                spec.stones.clear();
                spec.numbered.clear();
                taken.assign(361, false);
            }
            int point = static_cast<int>(next() % 361);
            while (taken[static_cast<std::size_t>(point)])
                point = (point + 1) % 361;
            taken[static_cast<std::size_t>(point)] = true;
            const int column = point % 19 + 1;
            const int row = point / 19 + 1;
            spec.stones.push_back({column, row, 1 + static_cast<int>(spec.stones.size() % 2)});
            spec.numbered.push_back({static_cast<std::uint8_t>(row - 1), static_cast<std::uint8_t>(column - 1),
                                     static_cast<int>(spec.stones.size())});
            spec.lastNumber = static_cast<int>(spec.stones.size());
            spec.timeStamp = static_cast<std::uint32_t>(k * 200);
            spec.column = static_cast<std::uint8_t>(column);
            spec.row = static_cast<std::uint8_t>(row);
            spec.marks.clear();
            if (k % 3 == 0)
                spec.marks = {{17, static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(row)}, {'a', 10, 10}, {'b', 11, 10}};
            spec.drawings.clear();
            if (k % 4 == 0)
                spec.drawings = {{1, {{0.1f, 0.1f}, {0.5f, 0.4f}}}, {4, {{0.2f, 0.2f}, {0.25f, 0.22f}, {0.3f, 0.3f}, {0.32f, 0.4f}, {0.4f, 0.42f}}}};
            spec.tool = k % 10 == 0 ? 4 : 0;
            spec.toolPoints = spec.tool ? std::vector<std::pair<float, float>>{{0.6f, 0.6f}, {0.62f, 0.65f}, {0.7f, 0.66f}}
                                        : std::vector<std::pair<float, float>>{};
            frames.push_back(spec);
        }
        return fixtures::frameStream(frames);
    }();
    return bytes;
}

void BM_DecodeFrames(benchmark::State& state)
{
    const std::vector<std::uint8_t>& bytes = lessonFrames();
    for (auto _ : state) {
        platform::MemoryStream in(bytes);
        records::TSqureBoard grid;
        for (int k = 0; k < kFrames; ++k) {
            const boardview::FrameImage frame = boardview::readFrame(in);
            benchmark::DoNotOptimize(boardview::UnpackBoardImage(frame.board, grid));
        }
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_DecodeFrames)->Unit(benchmark::kMillisecond);

template <records::Variant V>
void BM_ShowFrames(benchmark::State& state)
{
    platform::setProgramFolder(AMBER_ASSETS_DIR);
    boardtest::FakeControls controls;
    controls.width = 400;
    controls.height = 400;
    boardview::BoardCore<V> board(controls);
    platform::setProgramFolder("");
    board.setSceneFactory([](platform::gui::Bitmap&) { return std::make_unique<fuzzsupport::NullCanvas>(); });
    const platform::gui::Bitmap stone(4, 4);
    board.SetQiBuffer(&stone, &stone);
    const std::vector<std::uint8_t>& bytes = lessonFrames();
    for (auto _ : state) {
        platform::MemoryStream in(bytes);
        for (int k = 0; k < kFrames; ++k) {
            in.seek(in.position() + 4);
            if (!board.ReadFrameImageFromStream(in))
                state.SkipWithError("a frame was refused");
        }
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_ShowFrames<records::Variant::Play>)->Name("BM_ShowFrames/play")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowFrames<records::Variant::Problem>)->Name("BM_ShowFrames/problem")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
