// Replaying random legal games on 19 x 19 through the rules model, the way a board view rebuilds its
// position on every navigation: clear, then every move with inStep and theWay 1, captures reported to
// a handler.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "records/TaliasRealBoard.h"

namespace {

using records::TaliasRealBoard;

struct Move {
    std::int8_t x;
    std::int8_t y;
    std::int8_t color;
};

constexpr int kSize = 19;

bool ownEye(const TaliasRealBoard& board, int x, int y, int color)
{
    for (auto [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
        const int nx = x + dx;
        const int ny = y + dy;
        if (nx >= 0 && ny >= 0 && nx < kSize && ny < kSize && board.stoneAt(nx, ny) != color)
            return false;
    }
    return true;
}

// Random games to the end: each move a random empty point that is legal (no suicide, no position
// seen before in the game) and does not fill the mover's own eye; a player without such a point passes,
// two passes end the game.
std::vector<std::vector<Move>> randomGames(int count)
{
    std::mt19937 rng(20240601);
    std::vector<std::vector<Move>> games;
    TaliasRealBoard board(kSize);
    std::vector<std::uint64_t> seen;
    const auto positionKey = [&] {
        records::TSqureBoard grid;
        board.CopyBoardOut(grid);
        std::uint64_t h = 1469598103934665603ull;
        for (const auto& row : grid)
            for (auto v : row)
                h = (h ^ v) * 1099511628211ull;
        return h;
    };
    board.OnMessage = [&](std::string& msg) {
        if (msg == "6")
            msg = std::find(seen.begin(), seen.end(), positionKey()) != seen.end() ? "OK 1" : "";
    };
    std::vector<int> points(kSize * kSize);
    for (int g = 0; g < count; ++g) {
        board.clear();
        seen.assign(1, positionKey());
        std::vector<Move> game;
        int color = 1;
        int passes = 0;
        while (passes < 2 && game.size() < 3 * kSize * kSize) {
            for (int i = 0; i < kSize * kSize; ++i)
                points[i] = i;
            std::shuffle(points.begin(), points.end(), rng);
            bool moved = false;
            for (int p : points) {
                const int x = p % kSize;
                const int y = p / kSize;
                if (board.stoneAt(x, y) != 0 || ownEye(board, x, y, color) || !board.inStepCheck(x, y, color, 0))
                    continue;
                board.inStep(x, y, color, 1);
                seen.push_back(positionKey());
                game.push_back({static_cast<std::int8_t>(x), static_cast<std::int8_t>(y), static_cast<std::int8_t>(color)});
                moved = true;
                break;
            }
            passes = moved ? 0 : passes + 1;
            color = 3 - color;
        }
        games.push_back(std::move(game));
    }
    return games;
}

void BM_ReplayRandomGames19(benchmark::State& state)
{
    static const std::vector<std::vector<Move>> games = randomGames(64);
    TaliasRealBoard board(kSize);
    std::int64_t captured = 0;
    board.OnMessage = [&](std::string& msg) {
        if (msg.size() > 5 && msg[0] == '2')
            captured += std::stoi(msg.substr(5));
    };
    std::int64_t moves = 0;
    for (auto _ : state) {
        for (const auto& game : games) {
            board.clear();
            for (const Move& m : game)
                benchmark::DoNotOptimize(board.inStep(m.x, m.y, m.color, 1));
            moves += static_cast<std::int64_t>(game.size());
        }
        benchmark::ClobberMemory();
    }
    state.counters["moves_per_s"] = benchmark::Counter(static_cast<double>(moves), benchmark::Counter::kIsRate);
    state.counters["moves_per_game"] = static_cast<double>(moves) / static_cast<double>(state.iterations() * games.size());
    state.counters["captured_per_game"] = static_cast<double>(captured) / static_cast<double>(state.iterations() * games.size());
}
BENCHMARK(BM_ReplayRandomGames19)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The legality test a click runs before a move is requested: question "6" answered by a handler.
void BM_CheckRandomPoints19(benchmark::State& state)
{
    // A middle-game position: the first 150 moves of a random game.
    static const std::vector<std::vector<Move>> games = randomGames(1);
    TaliasRealBoard board(kSize);
    const auto& game = games[0];
    for (std::size_t i = 0; i < std::min<std::size_t>(150, game.size()); ++i)
        board.inStep(game[i].x, game[i].y, game[i].color, 1);
    board.OnMessage = [](std::string& msg) {
        if (msg == "6")
            msg.clear();
    };
    std::int64_t checks = 0;
    int p = 0;
    for (auto _ : state) {
        p = (p + 7) % (kSize * kSize);
        benchmark::DoNotOptimize(board.inStepCheck(p % kSize, p / kSize, 1 + (p & 1), 0));
        ++checks;
    }
    state.counters["checks_per_s"] = benchmark::Counter(static_cast<double>(checks), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CheckRandomPoints19);

}  // namespace

BENCHMARK_MAIN();
