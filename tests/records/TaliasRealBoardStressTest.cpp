// Random moves, many of them illegal, on several board sizes: the rules model is played side by side
// with a plain flood-fill model of the same rules, and after every move the legality test must have
// agreed with the move, a refused move must have changed nothing, and (where suicides cannot stand)
// no group may be left without a liberty.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "records/TaliasRealBoard.h"
#include "tests/support/PlainGo.h"

namespace {

using records::TaliasRealBoard;
using records::TSqureBoard;
using testsupport::PlainGo;

std::uint32_t hashGrid(const TSqureBoard& grid)
{
    std::uint32_t h = 2166136261u;
    for (const auto& row : grid)
        for (auto v : row)
            h = (h ^ v) * 16777619u;
    return h;
}

// The owner's answer to "6": refuses some positions, always the same ones, so that two models that
// ask about the same position hear the same answer.
std::string answerFor(const TSqureBoard& grid)
{
    const std::uint32_t h = hashGrid(grid);
    if (h % 5 == 0)
        return "OK " + std::to_string(h % 97);
    if (h % 5 == 1)
        return "X";
    return "";
}

// The rules as a literal liberty search: the plain model's grid and flood fills, with the messages the
// rules model sends.
class ReferenceRules {
public:
    explicit ReferenceRules(int size) : go(size) {}

    bool step(int x, int y, int c, int theWay)
    {
        const std::string setAside = recordString;
        recordString.clear();
        const int p = go.point(x, y);
        if (go.at(p) != 0) {
            send("1");
            return false;
        }
        const PlainGo saved = go;
        const int opponent = 3 - c;
        go.put({p}, c);
        int captured = 0;
        for (int q : go.neighbours(p)) {
            if (go.at(q) != opponent)
                continue;
            const auto [stones, liberty] = go.groupAt(q);
            if (liberty)
                continue;
            go.lift(stones);
            captured += static_cast<int>(stones.size());
            recordString = captured == 1 ? name(stones[0]) : "";
        }
        std::string rest;
        if (captured > 0) {
            if (theWay == 1) {
                sendRemoved(opponent, captured);
                return true;
            }
            if (ask(rest)) {
                sendRemoved(opponent, captured);
                isCleared = false;
                return true;
            }
            go = saved;
            send("8 " + rest);
            recordString = setAside;
            return false;
        }
        if (theWay == 1 && ruleType == 0)
            return true;
        const auto [stones, liberty] = go.groupAt(p);
        if (liberty) {
            if (theWay != 1 && !ask(rest)) {
                go = saved;
                send("7 " + rest);
                recordString = setAside;
                return false;
            }
            isCleared = false;
            return true;
        }
        if (stones.size() == 1 || ruleType == 0) {
            send(stones.size() == 1 ? "3" : "1");
            go = saved;
            return false;
        }
        send("4");
        go.lift(stones);
        send("5");
        if (theWay != 1 && !ask(rest)) {
            go = saved;
            send("5");
            recordString = setAside;
            return false;
        }
        sendRemoved(c, static_cast<int>(stones.size()));
        isCleared = false;
        return true;
    }

    // Every group on the grid has a liberty.
    bool everyGroupBreathes() const
    {
        for (int p = 0; p < go.size() * go.size(); ++p)
            if (go.at(p) != 0 && !go.hasLiberty(p))
                return false;
        return true;
    }

    // The grid as the rules model copies it out.
    TSqureBoard grid() const
    {
        TSqureBoard grid(go.size(), records::TSingleLine(go.size(), 0));
        for (int y = 0; y < go.size(); ++y)
            for (int x = 0; x < go.size(); ++x)
                grid[y][x] = static_cast<std::uint8_t>(go.at(go.point(x, y)));
        return grid;
    }
    // Takes over the rules model's grid.
    void setGrid(const TSqureBoard& grid)
    {
        go = PlainGo(go.size());
        for (int y = 0; y < go.size(); ++y)
            for (int x = 0; x < go.size(); ++x)
                go.put({go.point(x, y)}, grid[y][x]);
    }

    int ruleType = 0;
    bool isCleared = true;
    std::string recordString;
    std::vector<std::string> messages;

private:
    std::string name(int p) const { return records::pointName(p % go.size() + 1, p / go.size() + 1) + ";"; }

    void send(const std::string& text) { messages.push_back(text); }
    void sendRemoved(int color, int count) { send((color == 1 ? "22 B " : "22 W ") + std::to_string(count)); }

    bool ask(std::string& rest)
    {
        messages.push_back("6");
        const std::string answer = answerFor(grid());
        if (answer.empty())
            return true;
        const auto blank = answer.find(' ');
        rest = blank == std::string::npos ? "" : answer.substr(blank + 1);
        return false;
    }

    PlainGo go;
};

struct StressRun {
    int size;
    int ruleType;
    bool testedOnly;  // every move asks the question, so no suicide can stand where the rule forbids it
    unsigned seed;
};

class RulesStress : public testing::TestWithParam<StressRun> {};
void PrintTo(const StressRun& run, std::ostream* out)
{
    *out << run.size << " lines, rule " << run.ruleType << ", seed " << run.seed;
}

TEST_P(RulesStress, RandomMovesAgreeWithThePlainModel)
{
    const StressRun run = GetParam();
    std::mt19937 rng(run.seed);
    TaliasRealBoard board(run.size);
    ReferenceRules reference(run.size);
    board.RuleType = static_cast<std::uint8_t>(run.ruleType);
    reference.ruleType = run.ruleType;
    std::vector<std::string> messages;
    board.OnMessage = [&](std::string& msg) {
        messages.push_back(msg);
        if (msg == "6") {
            TSqureBoard grid;
            board.CopyBoardOut(grid);
            msg = answerFor(grid);
        }
    };

    int played = 0;
    int refused = 0;
    int removals = 0;
    bool untestedStones = false;
    for (int move = 0; move < 4000; ++move) {
        const int roll = static_cast<int>(rng() % 100);
        // Now and then an operation outside play, after which the plain model takes over the grid.
        if (roll < 3) {
            const int x = static_cast<int>(rng() % run.size);
            const int y = static_cast<int>(rng() % run.size);
            if (roll == 0)
                board.StartRemove(x, y);
            else if (roll == 1)
                board.UndoRemove(records::pointName(x + 1, y + 1));
            else
                board.inStep(static_cast<int>(rng() % 11), TaliasRealBoard::kHandicapRow, 1 + static_cast<int>(rng() % 2), 1);
            // Restored groups and handicap stones are put down without any test.
            untestedStones = untestedStones || roll > 0;
            TSqureBoard grid;
            board.CopyBoardOut(grid);
            reference.setGrid(grid);
            reference.isCleared = board.isCleared;
            reference.recordString = board.recordString;
            ASSERT_TRUE(board.isConsistent());
            ++removals;
            continue;
        }
        if (roll < 6) {
            board.clear();
            untestedStones = false;
            reference.setGrid(TSqureBoard(run.size, records::TSingleLine(run.size, 0)));
            reference.isCleared = true;
            continue;
        }
        // Mostly points of the board, some just off it; mostly the two colours, some other value.
        const int x = static_cast<int>(rng() % (run.size + 2)) - 1;
        const int y = static_cast<int>(rng() % (run.size + 2)) - 1;
        const int color = rng() % 50 == 0 ? static_cast<int>(rng() % 4) * 3 : 1 + static_cast<int>(rng() % 2);
        const int theWay = run.testedOnly ? static_cast<int>(rng() % 2) * 2 : static_cast<int>(rng() % 3);

        TSqureBoard before;
        board.CopyBoardOut(before);
        const std::string recordBefore = board.recordString;
        const bool clearedBefore = board.isCleared;

        messages.clear();
        const bool allowed = board.inStepCheck(x, y, color, theWay);
        TSqureBoard afterCheck;
        board.CopyBoardOut(afterCheck);
        ASSERT_EQ(afterCheck, before) << "move " << move;
        ASSERT_EQ(board.recordString, recordBefore);
        ASSERT_EQ(board.isCleared, clearedBefore);
        const auto asked = std::count(messages.begin(), messages.end(), "6");
        ASSERT_EQ(static_cast<std::size_t>(asked), messages.size()) << "only the question may be sent";

        messages.clear();
        const bool stands = board.inStep(x, y, color, theWay);
        ASSERT_EQ(stands, allowed) << "move " << move << " at " << x << "," << y;
        ASSERT_EQ(std::count(messages.begin(), messages.end(), "6"), asked);
        ASSERT_TRUE(board.isConsistent()) << "move " << move;

        TSqureBoard after;
        board.CopyBoardOut(after);
        const bool onBoard = x >= 0 && y >= 0 && x < run.size && y < run.size && (color == 1 || color == 2);
        if (onBoard) {
            reference.messages.clear();
            const bool referenceStands = reference.step(x, y, color, theWay);
            ASSERT_EQ(stands, referenceStands) << "move " << move;
            ASSERT_EQ(messages, reference.messages) << "move " << move;
            ASSERT_EQ(after, reference.grid()) << "move " << move;
            ASSERT_EQ(board.recordString, reference.recordString);
            ASSERT_EQ(board.isCleared, reference.isCleared);
        } else {
            ASSERT_FALSE(stands);
            ASSERT_TRUE(messages.empty());
        }
        if (!stands) {
            ASSERT_EQ(after, before) << "a refused move changed the board, move " << move;
        }
        if (run.testedOnly && !untestedStones) {
            ASSERT_TRUE(reference.everyGroupBreathes()) << "move " << move;
        }
        stands ? ++played : ++refused;
    }
    // The run must have exercised both outcomes (a board of one or two lines has few legal moves).
    EXPECT_GT(removals, 20);
    EXPECT_GT(refused, 300);
    if (run.size >= 5) {
        EXPECT_GT(played, 300);
    }
}

std::vector<StressRun> stressRuns()
{
    std::vector<StressRun> runs;
    unsigned seed = 1;
    for (int size : {1, 2, 3, 5, 9, 13, 19, 21})
        for (int ruleType : {0, 1})
            for (bool testedOnly : {true, false})
                runs.push_back({size, ruleType, testedOnly, seed++});
    return runs;
}

INSTANTIATE_TEST_SUITE_P(Rules, RulesStress, testing::ValuesIn(stressRuns()),
                         [](const testing::TestParamInfo<StressRun>& info) {
                             return "Size" + std::to_string(info.param.size) + "Rule" +
                                    std::to_string(info.param.ruleType) +
                                    (info.param.testedOnly ? "Tested" : "Mixed");
                         });

}  // namespace
