// A full redraw of a 19 x 19 board with every point occupied and numbered, at 1000 x 1000 pixels,
// offscreen, against plain blits of 361 ready-scaled stone pictures measured in the same run
// (counters "blit361_ms" and "ratio").
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "boardview/TvgWQBoard.h"
#include "platform/core/ProgramFolder.h"
#include "records/MoveText.h"

namespace {

using platform::gui::Bitmap;

constexpr int kSide = 1000;

QImage stonePicture(QColor colour, int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QRectF(1, 1, side - 2, side - 2));
    return image;
}

// Milliseconds for one pass of 361 blits of a cached 50 x 50 stone onto a 1000 x 1000 picture.
double blitMilliseconds()
{
    QImage target(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::white);
    const QImage black = stonePicture(Qt::black, 50);
    const QImage white = stonePicture(Qt::white, 50);
    constexpr int passes = 300;
    const auto start = std::chrono::steady_clock::now();
    for (int pass = 0; pass < passes; ++pass) {
        QPainter painter(&target);
        for (int row = 0; row < 19; ++row)
            for (int column = 0; column < 19; ++column)
                painter.drawImage(QPoint(25 + column * 50, 25 + row * 50), (row + column) % 2 ? white : black);
    }
    benchmark::DoNotOptimize(target.constBits());
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / passes;
}

// A board of the variant at 1000 x 1000 with every point occupied and numbered, drawn once.
template <records::Variant V>
std::unique_ptr<boardview::TvgWQBoard<V>> fullBoard(const Bitmap& black, const Bitmap& white,
                                                    records::BasicAliasQipu<V>& record)
{
    // A record whose moves visit every point once, row by row, numbers every point.
    std::string moves;
    for (int row = 1; row <= 19; ++row)
        for (int column = 1; column <= 19; ++column)
            moves += std::string((row + column) % 2 ? "W[" : "B[") + records::CorNumToStr(column) +
                     records::CorNumToStr(row) + "];";
    record.CurrentStep = record.ParseContent(moves);
    record.isOnInit = false;
    auto board = std::make_unique<boardview::TvgWQBoard<V>>();
    board->resize(kSide, kSide);
    board->show();
    board->SetQiBuffer(&white, &black);
    records::TSqureBoard grid(19, records::TSingleLine(19, 0));
    for (int row = 0; row < 19; ++row)
        for (int column = 0; column < 19; ++column)
            grid[row][column] = static_cast<std::uint8_t>((row + column) % 2 ? 2 : 1);
    board->selfBoard->CopyBoardIn(grid);
    board->pu = &record;
    board->SetWriteCount(true);
    return board;
}

// withPaint: the widget also copies the picture to its (offscreen) window.
template <records::Variant V, bool withPaint>
void BM_FullRedraw(benchmark::State& state)
{
    const Bitmap black(stonePicture(QColor(20, 20, 20), 128));
    const Bitmap white(stonePicture(QColor(240, 240, 240), 128));
    records::BasicAliasQipu<V> record;
    auto board = fullBoard<V>(black, white, record);
    const double blit = blitMilliseconds();
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        board->ShowIndicator(true);
        if constexpr (withPaint)
            board->repaint();
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(board->composedPicture());
    }
    const double redraw = total / static_cast<double>(state.iterations());
    state.counters["redraw_ms"] = redraw;
    state.counters["blit361_ms"] = blit;
    state.counters["ratio"] = redraw / blit;
}

BENCHMARK(BM_FullRedraw<records::Variant::Problem, false>)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_FullRedraw<records::Variant::Play, false>)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_FullRedraw<records::Variant::Problem, true>)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_FullRedraw<records::Variant::Play, true>)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    platform::setProgramFolder(AMBER_ASSETS_DIR);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
