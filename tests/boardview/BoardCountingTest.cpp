// Counting: dead groups marked and restored at the host's request, the counters and area totals, the
// area overlay, and marks that never outlive their position.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "boardview/BoardDrawing.h"
#include "tests/boardview/BoardHarness.h"
#include "tests/support/PlainGo.h"

namespace boardtest {
namespace {

using platform::gui::MouseButton;
using records::TAliasBoardType;

// A 5-line board of 400 pixels (the point of column k at k * 400 / 6):
//     A B C D E
//   1 W . B W .
//   2 . . B W .
//   3 . . B W .
//   4 . . B W .
//   5 . . B W B
// Black's wall C and white's wall D split the board; the white stone on A1 and the black one on E5 are
// the dead ones.
constexpr const char* kGame = "B[CA];W[DA];B[CB];W[DB];B[CC];W[DC];B[CD];W[DD];B[CE];W[DE];B[EE];W[AA];";
constexpr double kCell = 400.0 / 6;

template <typename Tag>
class Counting : public BoardTest<Tag> {
public:
    void SetUp() override
    {
        record = recordOf<Tag::value>(kGame);
        auto& b = this->board();
        b.SetBoardsize(5);
        b.SetIndicator(&this->cursor, 3, 3);
        b.pu = record.get();
        b.GotoStep(0);
        b.SetBoardType(TAliasBoardType::taBTCalc);
        // The host of a counting board: a stone clicked is marked dead, an empty point restored.
        b.OnSendOut = [this](std::string& msg) {
            this->sent.push_back(msg);
            if (msg.starts_with("STONE "))
                this->board().DoRemove(1, msg.substr(6));
            else if (msg.starts_with("UNDOR "))
                this->board().DoRemove(2, msg.substr(6));
        };
    }
    void click(const char* point)
    {
        const auto x = static_cast<float>(records::CorStrToNum(point[0]) * kCell);
        const auto y = static_cast<float>(records::CorStrToNum(point[1]) * kCell);
        this->board().MouseMove(0, x, y);
        this->board().MouseUp(MouseButton::Left, 0, x, y);
    }
    // The area squares of the last redraw (a cell / 2 wide, at opacity 0.8), by point.
    std::map<std::string, platform::gui::Argb> areaSquares() const
    {
        std::map<std::string, platform::gui::Argb> squares;
        for (const DrawCommand& c : this->h.lastRedraw(Kind::FillRect)) {
            if (c.opacity != 0.8f || std::abs(c.rect.width() - kCell / 2) > 1e-3)
                continue;
            const int column = static_cast<int>(std::lround((c.rect.left + kCell / 4) / kCell));
            const int row = static_cast<int>(std::lround((c.rect.top + kCell / 4) / kCell));
            squares[records::CorNumToStr(column) + records::CorNumToStr(row)] = c.fill.colour;
        }
        return squares;
    }
    // The points on which the last redraw put a stone picture of the colour.
    std::vector<std::string> stonePictures(const platform::gui::Bitmap& picture) const
    {
        std::vector<std::string> points;
        for (const DrawCommand& c : this->h.lastRedraw(Kind::DrawBitmap))
            if (c.bitmap == &picture) {
                const int column = static_cast<int>(std::lround((c.rect.left + kCell / 2) / kCell));
                const int row = static_cast<int>(std::lround((c.rect.top + kCell / 2) / kCell));
                points.push_back(records::CorNumToStr(column) + records::CorNumToStr(row));
            }
        return points;
    }

    std::unique_ptr<Record<Tag::value>> record;
};
TYPED_TEST_SUITE(Counting, BothVariants, VariantNames);

TYPED_TEST(Counting, ClicksMarkAndRestoreDeadGroups)
{
    auto& b = this->board();
    this->click("AA");
    EXPECT_EQ(this->sent, (std::vector<std::string>{"STONE AA", "WHITED 1", "CALCCH 10 0"}));
    EXPECT_EQ(stoneAt(b, "AA"), 0);
    this->click("EE");
    this->click("CC");
    EXPECT_EQ(this->sent, (std::vector<std::string>{"STONE AA", "WHITED 1", "CALCCH 10 0", "STONE EE", "BLACKD 1",
                                                    "CALCCH 10 5", "STONE CC", "BLACKD 6", "CALCCH 0 20"}));
    for (const char* point : {"CA", "CC", "CE", "EE"})
        EXPECT_EQ(stoneAt(b, point), 0) << point;
    EXPECT_EQ(b.BlackDead(), 6);
    EXPECT_TRUE(b.CanUnRemove());

    // A click on a dead group's point restores that group, whichever of its points.
    this->sent.clear();
    this->click("CE");
    EXPECT_EQ(this->sent, (std::vector<std::string>{"UNDOR CE", "BLACKD 1", "CALCCH 10 5"}));
    EXPECT_EQ(stoneAt(b, "CA"), 1);
    this->sent.clear();
    this->click("AA");
    this->click("BB");
    EXPECT_EQ(this->sent, (std::vector<std::string>{"UNDOR AA", "WHITED 0", "CALCCH 0 5", "UNDOR BB", "CALCCH 0 5"}));
    EXPECT_EQ(stoneAt(b, "AA"), 2);
}

TYPED_TEST(Counting, DoRemoveByHand)
{
    auto& b = this->board();
    b.OnSendOut = [this](std::string& msg) { this->sent.push_back(msg); };
    const int repaints = this->h.controls.repaints;
    struct Step {
        std::uint8_t way;
        const char* point;
        std::vector<std::string> messages;
    };
    const Step steps[] = {
        // Nothing marked: way 0 says nothing.
        {0, "", {}},
        // An empty point, and texts that name no point: the counters stay.
        {1, "BB", {"CALCCH 0 0"}},
        {1, "Z", {"CALCCH 0 0"}},
        {1, "A", {"CALCCH 0 0"}},
        {1, "AZ", {"CALCCH 0 0"}},
        {2, "BB", {"CALCCH 0 0"}},
        {1, " aa ", {"WHITED 1", "CALCCH 10 0"}},
        {1, "CC", {"BLACKD 5", "CALCCH 0 15"}},
        {1, "EE", {"BLACKD 6", "CALCCH 0 20"}},
        // Any other way only counts.
        {7, "DD", {"CALCCH 0 20"}},
        {0, "", {"BLACKD 0", "WHITED 0", "CALCCH 0 0"}},
        {0, "", {}},
    };
    int step = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(step++);
        this->sent.clear();
        b.DoRemove(s.way, s.point);
        EXPECT_EQ(this->sent, s.messages);
    }
    EXPECT_FALSE(b.CanUnRemove());
    EXPECT_EQ(stoneAt(b, "CC"), 1);
    EXPECT_EQ(stoneAt(b, "AA"), 2);
    EXPECT_GT(this->h.controls.repaints, repaints);

    // Marking a point that holds nothing redraws nothing.
    const int before = this->h.controls.repaints;
    b.DoRemove(1, "BB");
    EXPECT_EQ(this->h.controls.repaints, before);

    // The rules-model forms: "D16" points, either letter case.
    EXPECT_EQ(b.RemoveDead("C3"), 1005);
    EXPECT_EQ(b.RemoveDead("e5"), 1001);
    EXPECT_EQ(b.RemoveDead("C3"), 0);
    EXPECT_EQ(b.RemoveDead(""), 0);
    EXPECT_EQ(b.RemoveDead("C99"), 0);
    EXPECT_EQ(b.UndoRemove("c1"), 1005);
    EXPECT_EQ(b.UndoRemove(), 1001);
    EXPECT_EQ(b.UndoRemove(), 0);
    EXPECT_EQ(b.RemoveDead("A1"), 1);
    EXPECT_EQ(b.UndoRemoveAll(), "0$1");
    EXPECT_EQ(b.UndoRemoveAll(), "");
}

TYPED_TEST(Counting, DeadMarksAndCountersAreClearedTogetherByNavigation)
{
    auto& b = this->board();
    this->click("AA");
    this->click("EE");
    ASSERT_EQ(b.BlackDead(), 1);
    ASSERT_EQ(b.WhiteDead(), 1);

    // One move back, before white's A1: the old dead groups do not hold there.
    b.GotoStep(-2);
    EXPECT_FALSE(b.CanUnRemove());
    EXPECT_EQ(b.BlackDead(), 0);
    EXPECT_EQ(b.WhiteDead(), 0);
    EXPECT_EQ(stoneAt(b, "AA"), 0);
    EXPECT_EQ(stoneAt(b, "EE"), 1);
    EXPECT_TRUE(b.selfBoard->isConsistent());
    // Nothing stale is counted or drawn over the new position, nor restored onto it.
    if constexpr (TestFixture::V == Variant::Play) {
        EXPECT_TRUE(this->stonePictures(this->h.white).size() == 5);
        EXPECT_EQ(this->areaSquares().at("AA"), boardview::colours::kBlack);
    }
    this->sent.clear();
    b.DoRemove(0, "");
    b.DoRemove(2, "AA");
    EXPECT_EQ(this->sent, (std::vector<std::string>{"CALCCH 10 0"}));
    EXPECT_EQ(stoneAt(b, "AA"), 0);

    // Taking back and emptying do the same.
    b.GotoStep(-5);
    this->click("AA");
    ASSERT_EQ(b.WhiteDead(), 1);
    b.Undo();
    EXPECT_FALSE(b.CanUnRemove());
    EXPECT_EQ(b.WhiteDead(), 0);
    this->click("EE");
    ASSERT_EQ(b.BlackDead(), 1);
    this->sent.clear();
    b.Clear();
    EXPECT_FALSE(b.CanUnRemove());
    EXPECT_EQ(b.BlackDead(), 0);
    EXPECT_EQ(this->sent, (std::vector<std::string>{"BLACKD 0"}));
}

TYPED_TEST(Counting, LeavingCountingPutsTheDeadGroupsBack)
{
    auto& b = this->board();
    this->click("AA");
    this->sent.clear();
    b.SetBoardType(TAliasBoardType::taBTLocal);
    EXPECT_EQ(this->sent, (std::vector<std::string>{"WHITED 0"}));
    EXPECT_EQ(stoneAt(b, "AA"), 2);
    EXPECT_FALSE(b.CanUnRemove());
    EXPECT_TRUE(this->areaSquares().empty());
    EXPECT_EQ(b.OriBoardType, TAliasBoardType::taBTNULL);

    // Back to counting and out to another mode: the overlay goes at once too.
    b.SetBoardType(TAliasBoardType::taBTCalc);
    this->click("EE");
    b.SetBoardType(TAliasBoardType::taBTObserve);
    EXPECT_EQ(stoneAt(b, "EE"), 1);
    EXPECT_TRUE(this->areaSquares().empty());
}

TYPED_TEST(Counting, TheAreaOverlay)
{
    auto& b = this->board();
    this->click("AA");
    this->click("EE");
    // Black's area A-B with white's dead A1 in it, white's area E with black's dead E5.
    const auto expectOverlay = [&] {
        const auto squares = this->areaSquares();
        EXPECT_EQ(squares.size(), 15u);
        EXPECT_EQ(squares.at("BB"), boardview::colours::kBlack);
        EXPECT_EQ(squares.at("EA"), boardview::colours::kWhite);
        EXPECT_EQ(squares.count("CC"), 0u);
        // A dead stone: its picture under the square of the area it lies in.
        EXPECT_EQ(squares.at("AA"), boardview::colours::kBlack);
        EXPECT_EQ(squares.at("EE"), boardview::colours::kWhite);
        EXPECT_EQ(this->stonePictures(this->h.white), (std::vector<std::string>{"DA", "DB", "DC", "DD", "DE", "AA"}));
        EXPECT_EQ(this->stonePictures(this->h.black).back(), "EE");
    };
    if constexpr (TestFixture::V == Variant::Play) {
        // The play board shows the areas all through counting.
        expectOverlay();
    } else {
        EXPECT_TRUE(this->areaSquares().empty());
    }
    int black = -1;
    int white = -1;
    b.DrawOutArea(black, white);
    EXPECT_EQ(black, 10);
    EXPECT_EQ(white, 5);
    expectOverlay();
    EXPECT_FALSE(b.OutArea);
    b.DrawGraph_Ex();
    EXPECT_EQ(this->areaSquares().empty(), TestFixture::V == Variant::Problem);
}

// Random finished games on 9, 13, 19 and 21 lines, replayed on the board and counted with random
// groups marked dead and put back: every count, counter and position is held against the plain model's
// flood fills.
template <typename Tag>
class CountingRandomGames : public ::testing::Test {
public:
    static constexpr Variant V = Tag::value;
};
TYPED_TEST_SUITE(CountingRandomGames, BothVariants, VariantNames);

TYPED_TEST(CountingRandomGames, EveryCountAgreesWithAFloodFill)
{
    constexpr Variant V = TestFixture::V;
    constexpr int kGamesPerSize = 10;
    constexpr int kChangesPerGame = 12;
    std::mt19937 rng(20240611u + static_cast<unsigned>(V));
    for (int size : {9, 13, 19, 21}) {
        for (int g = 0; g < kGamesPerSize; ++g) {
            SCOPED_TRACE("size " + std::to_string(size) + ", game " + std::to_string(g));
            // Now and then a game stopped half way, for wide regions that both sides border.
            const int maxMoves = g % 4 == 0 ? size * size / 2 : 4 * size * size;
            testsupport::PlainGame game = testsupport::playRandomGame(size, rng, maxMoves);
            testsupport::PlainGo& go = game.end;

            Harness<V> h(200, 200);
            auto& b = *h.board;
            b.SetBoardsize(size);
            auto record = recordOf<V>(game.text);
            b.pu = record.get();
            b.GotoStep(0);
            ASSERT_EQ(b.GetPositionStr(), go.position());
            EXPECT_EQ(b.BlackDead(), go.captured[1]);
            EXPECT_EQ(b.WhiteDead(), go.captured[2]);
            b.SetBoardType(TAliasBoardType::taBTCalc);
            std::vector<std::string> sent;
            b.OnSendOut = [&](std::string& msg) { sent.push_back(msg); };

            // The model's dead groups in marking order, and what the counters should read.
            std::vector<std::pair<std::vector<int>, int>> dead;
            int blackDead = go.captured[1];
            int whiteDead = go.captured[2];
            const auto counter = [&](int colour, int change, std::vector<std::string>& expected) {
                int& value = colour == 1 ? blackDead : whiteDead;
                value += change;
                if (change != 0)
                    expected.push_back((colour == 1 ? "BLACKD " : "WHITED ") + std::to_string(value));
            };
            const auto randomPoint = [&](auto wanted) {
                std::vector<int> points;
                for (int p = 0; p < size * size; ++p)
                    if (wanted(p))
                        points.push_back(p);
                return points.empty() ? -1 : points[rng() % points.size()];
            };
            for (int change = 0; change < kChangesPerGame; ++change) {
                SCOPED_TRACE("change " + std::to_string(change));
                std::vector<std::string> expected;
                const int roll = static_cast<int>(rng() % 10);
                const int stone = randomPoint([&](int p) { return go.at(p) != 0; });
                const auto isDead = [&](int p) {
                    return std::any_of(dead.begin(), dead.end(), [&](const auto& d) {
                        return std::find(d.first.begin(), d.first.end(), p) != d.first.end();
                    });
                };
                if (roll < 5 && stone >= 0) {
                    const int colour = go.at(stone);
                    std::vector<int> group = go.groupAt(stone).first;
                    go.lift(group);
                    counter(colour, static_cast<int>(group.size()), expected);
                    dead.emplace_back(std::move(group), colour);
                    b.DoRemove(1, go.letters(stone));
                } else if (roll < 8 && !dead.empty()) {
                    const auto& [group, colour] = dead[rng() % dead.size()];
                    const int p = group[rng() % group.size()];
                    go.put(group, colour);
                    counter(colour, -static_cast<int>(group.size()), expected);
                    dead.erase(std::find_if(dead.begin(), dead.end(), [&](const auto& d) { return d.first == group; }));
                    b.DoRemove(2, go.letters(p));
                } else if (roll == 8) {
                    // An empty point that no dead group holds: marking or restoring there only counts.
                    const int empty = randomPoint([&](int p) { return go.at(p) == 0 && !isDead(p); });
                    ASSERT_GE(empty, 0);
                    b.DoRemove(static_cast<std::uint8_t>(1 + rng() % 2), go.letters(empty));
                } else {
                    int black = 0;
                    int white = 0;
                    for (const auto& [group, colour] : dead) {
                        go.put(group, colour);
                        (colour == 1 ? black : white) += static_cast<int>(group.size());
                    }
                    counter(1, -black, expected);
                    counter(2, -white, expected);
                    b.DoRemove(0, "");
                    if (dead.empty()) {
                        EXPECT_TRUE(sent.empty());
                        continue;
                    }
                    dead.clear();
                }
                const auto [blackArea, whiteArea] = go.areas();
                expected.push_back("CALCCH " + std::to_string(blackArea) + " " + std::to_string(whiteArea));
                ASSERT_EQ(sent, expected);
                sent.clear();
                ASSERT_EQ(b.GetPositionStr(), go.position());
                EXPECT_EQ(b.BlackDead(), blackDead);
                EXPECT_EQ(b.WhiteDead(), whiteDead);
                EXPECT_EQ(b.CanUnRemove(), !dead.empty());
                EXPECT_TRUE(b.selfBoard->isConsistent());
            }
        }
    }
}

TEST(DeadStrings, OnePointPerGroup)
{
    Harness<Variant::Play> h;
    auto record = recordOf<Variant::Play>("B[DD];W[QQ];B[DE];W[QR];B[QC];W[AA];B[DF];");
    h.board->pu = record.get();
    h.board->GotoStep(0);
    auto& b = *h.board;
    struct Case {
        const char* points;
        int method;
        const char* result;
    };
    const Case cases[] = {
        {"DDDEQC", 1, "DD;QC;"},
        {"qcdeddDF", 1, "QC;DE;"},
        {"DDDEQC", 2, ""},
        {"DDQQQRAA", 2, "QQ;AA;"},
        {"DDQQ", 3, ""},
        {"D", 1, ""},
        {"", 1, ""},
        // Empty points and points off the board are dropped, a point listed twice counts once.
        {"KKZZDDDD", 1, "DD;"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(b.setDeadString(c.points, c.method), c.result) << c.points << " " << c.method;
}

TEST(DeadStrings, GroupsReachAcrossTheWholeBoard)
{
    // On 21 lines a group crossing from column T to U is one group.
    Harness<Variant::Play> h;
    h.board->SetBoardsize(21);
    auto record = recordOf<Variant::Play>("B[TK];W[AA];B[UK];W[AB];B[VK];");
    h.board->pu = record.get();
    h.board->GotoStep(0);
    EXPECT_EQ(h.board->setDeadString("TKUKVK", 1), "TK;");
}

}  // namespace
}  // namespace boardtest
