#pragma once
// Go on a plain grid with flood fills, written apart from the rules model so that tests can hold the
// board against a model of their own: captures, no suicide, the simple ko, random games, dead groups
// and the area count. Points are numbered row by row from 0; columns and rows are named with the
// move text's letters (A to V without I).

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testsupport {

class PlainGo {
public:
    static constexpr std::string_view kLetters = "ABCDEFGHJKLMNOPQRSTUV";

    explicit PlainGo(int size) : n_(size), grid_(static_cast<std::size_t>(size * size), 0) {}

    int size() const { return n_; }
    int point(int column, int row) const { return row * n_ + column; }
    int at(int p) const { return grid_[static_cast<std::size_t>(p)]; }
    // Two letters, column then row.
    std::string letters(int p) const
    {
        return {kLetters[static_cast<std::size_t>(p % n_)], kLetters[static_cast<std::size_t>(p / n_)]};
    }
    // The point two letters name; -1 when they name none of this board.
    int pointOf(std::string_view two) const
    {
        const auto column = kLetters.find(two[0]);
        const auto row = kLetters.find(two[1]);
        if (column == std::string_view::npos || row == std::string_view::npos || static_cast<int>(column) >= n_ ||
            static_cast<int>(row) >= n_)
            return -1;
        return point(static_cast<int>(column), static_cast<int>(row));
    }

    // Plays colour (1 black, 2 white) at p; false, changing nothing, when the point is taken, the
    // stone would have no liberty, or it retakes a ko at once.
    bool play(int p, int colour)
    {
        if (at(p) != 0 || p == koPoint_)
            return false;
        grid_[static_cast<std::size_t>(p)] = static_cast<std::uint8_t>(colour);
        int taken = 0;
        int lastTaken = -1;
        for (int q : Around(*this, p)) {
            if (at(q) != 3 - colour || hasLiberty(q))
                continue;
            for (int s : groupAt(q).first) {
                grid_[static_cast<std::size_t>(s)] = 0;
                lastTaken = s;
                ++taken;
            }
        }
        if (!hasLiberty(p)) {
            grid_[static_cast<std::size_t>(p)] = 0;
            return false;
        }
        captured[3 - colour] += taken;
        // A lone stone that took a lone stone and has only that point to breathe: the ko.
        koPoint_ = -1;
        if (taken == 1 && liberties(p) == 1 && sameNeighbours(p) == 0)
            koPoint_ = lastTaken;
        return true;
    }
    void pass() { koPoint_ = -1; }

    // The stones of the group at p and whether it has a liberty.
    std::pair<std::vector<int>, bool> groupAt(int p) const
    {
        std::vector<int> stones;
        const bool free = flood(p, &stones);
        return {stones, free};
    }
    bool hasLiberty(int p) const { return flood(p, nullptr); }
    // The points next to p on the board.
    auto neighbours(int p) const { return Around(*this, p); }

    // Whether p is an empty point whose neighbours are all stones of colour.
    bool eyeOf(int p, int colour) const
    {
        if (at(p) != 0)
            return false;
        for (int q : Around(*this, p))
            if (at(q) != colour)
                return false;
        return true;
    }

    // Takes a group off the grid, or puts it back, as counting does with dead groups.
    void lift(const std::vector<int>& stones)
    {
        for (int s : stones)
            grid_[static_cast<std::size_t>(s)] = 0;
    }
    void put(const std::vector<int>& stones, int colour)
    {
        for (int s : stones)
            grid_[static_cast<std::size_t>(s)] = static_cast<std::uint8_t>(colour);
    }

    // The black and the white area: the sizes of the empty regions that only black, or only white,
    // stones border. Regions bordered by both, or by nothing, are neutral.
    std::pair<int, int> areas() const
    {
        std::vector<bool> seen(grid_.size(), false);
        int black = 0;
        int white = 0;
        for (int p = 0; p < static_cast<int>(grid_.size()); ++p) {
            if (at(p) != 0 || seen[static_cast<std::size_t>(p)])
                continue;
            std::vector<int> region{p};
            seen[static_cast<std::size_t>(p)] = true;
            bool byBlack = false;
            bool byWhite = false;
            for (std::size_t i = 0; i < region.size(); ++i) {
                for (int q : Around(*this, region[i])) {
                    byBlack = byBlack || at(q) == 1;
                    byWhite = byWhite || at(q) == 2;
                    if (at(q) == 0 && !seen[static_cast<std::size_t>(q)]) {
                        seen[static_cast<std::size_t>(q)] = true;
                        region.push_back(q);
                    }
                }
            }
            if (byBlack && !byWhite)
                black += static_cast<int>(region.size());
            else if (byWhite && !byBlack)
                white += static_cast<int>(region.size());
        }
        return {black, white};
    }

    // The position as the board view writes it: a digit per point, rows from the first.
    std::string position() const
    {
        std::string out;
        for (std::uint8_t v : grid_)
            out.push_back(static_cast<char>('0' + v));
        return out;
    }

    // Stones of each colour taken so far, by colour (index 1 black, 2 white).
    int captured[3] = {0, 0, 0};

private:
    // The neighbours of a point on the board.
    struct Around {
        Around(const PlainGo& go, int p)
        {
            const int column = p % go.n_;
            const int row = p / go.n_;
            if (column > 0)
                points[count++] = p - 1;
            if (column + 1 < go.n_)
                points[count++] = p + 1;
            if (row > 0)
                points[count++] = p - go.n_;
            if (row + 1 < go.n_)
                points[count++] = p + go.n_;
        }
        const int* begin() const { return points; }
        const int* end() const { return points + count; }
        int points[4] = {};
        int count = 0;
    };

    // Walks the group at p; with stones, collects all of it, else stops at its first liberty. Whether
    // the group has a liberty.
    bool flood(int p, std::vector<int>* stones) const
    {
        const int colour = at(p);
        ++epoch_;
        seen_.resize(grid_.size(), 0);
        stack_.assign(1, p);
        seen_[static_cast<std::size_t>(p)] = epoch_;
        bool free = false;
        while (!stack_.empty()) {
            const int s = stack_.back();
            stack_.pop_back();
            if (stones)
                stones->push_back(s);
            for (int q : Around(*this, s)) {
                if (at(q) == 0) {
                    free = true;
                    if (!stones)
                        return true;
                } else if (at(q) == colour && seen_[static_cast<std::size_t>(q)] != epoch_) {
                    seen_[static_cast<std::size_t>(q)] = epoch_;
                    stack_.push_back(q);
                }
            }
        }
        return free;
    }
    int liberties(int p) const
    {
        int count = 0;
        for (int q : Around(*this, p))
            count += at(q) == 0 ? 1 : 0;
        return count;
    }
    int sameNeighbours(int p) const
    {
        int count = 0;
        for (int q : Around(*this, p))
            count += at(q) == at(p) ? 1 : 0;
        return count;
    }

    int n_;
    std::vector<std::uint8_t> grid_;
    int koPoint_ = -1;
    // Scratch of the flood: points seen in the walk of number epoch_, and the points still to visit.
    mutable std::vector<unsigned> seen_;
    mutable unsigned epoch_ = 0;
    mutable std::vector<int> stack_;
};

// A game as a move text with what the model saw after each move.
struct PlainGame {
    std::string text;
    // After each move of the text: the position and the stones taken of each colour.
    std::vector<std::string> positions;
    std::vector<std::pair<int, int>> taken;  // black stones, white stones
    PlainGo end;
};

// Plays the opening (step items such as "B[CD];W[FD];", passes "B[WW]" allowed; every move must be
// legal), then random moves, Black and White in turn, by players that never fill an eye of their own,
// until both pass or the game has maxMoves moves.
inline PlainGame playRandomGame(int size, std::mt19937& rng, int maxMoves, std::string_view opening = {})
{
    PlainGame game{{}, {}, {}, PlainGo(size)};
    PlainGo& go = game.end;
    const auto note = [&](int colour, const std::string& where) {
        game.text += std::string(colour == 1 ? "B[" : "W[") + where + "];";
        game.positions.push_back(go.position());
        game.taken.emplace_back(go.captured[1], go.captured[2]);
    };
    int colour = 1;
    for (std::size_t at = opening.find('['); at != std::string_view::npos; at = opening.find('[', at + 1)) {
        colour = opening[at - 1] == 'B' ? 1 : 2;
        const std::string where(opening.substr(at + 1, 2));
        if (where == "WW")
            go.pass();
        else if (!go.play(go.pointOf(where), colour))
            return game;  // a fault of the opening: the caller sees a short game
        note(colour, where);
        colour = 3 - colour;
    }
    std::vector<int> points(static_cast<std::size_t>(size * size));
    for (int p = 0; p < size * size; ++p)
        points[static_cast<std::size_t>(p)] = p;
    int passes = 0;
    while (passes < 2 && static_cast<int>(game.positions.size()) < maxMoves) {
        std::shuffle(points.begin(), points.end(), rng);
        const auto chosen = std::find_if(points.begin(), points.end(),
                                         [&](int p) { return !go.eyeOf(p, colour) && go.play(p, colour); });
        if (chosen == points.end()) {
            go.pass();
            ++passes;
            note(colour, "WW");
        } else {
            passes = 0;
            note(colour, go.letters(*chosen));
        }
        colour = 3 - colour;
    }
    return game;
}

}  // namespace testsupport
