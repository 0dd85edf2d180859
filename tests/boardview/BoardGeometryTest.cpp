/*
 * Checks board geometry: how BoardGeometry::of turns a side pair, a line count and a grid layout
 * into a cell size and line positions, which layout each variant picks with or without
 * coordinates, the star points each size expects, and how one axis position resolves to a line and
 * a window. Each parameter case carries a name that PrintTo and the instantiation's name function
 * use.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "boardview/BoardGeometry.h"
#include "platform/gui/Geometry.h"

namespace {

using boardview::BoardGeometry;
using boardview::GridLayout;
using records::Variant;

struct LayoutCase {
    const char* name;
    Variant variant;
    bool showCor;
    double width, height;
    int size;
    double cell, firstLine, lastLine;
};

void PrintTo(const LayoutCase& c, std::ostream* out)
{
    *out << c.name;
}

class Layouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(Layouts, PlacesTheLinesWhereTheLayoutSays)
{
    const LayoutCase& c = GetParam();
    const BoardGeometry g = BoardGeometry::of(c.width, c.height, c.size, boardview::layoutOf(c.variant, c.showCor));
    EXPECT_DOUBLE_EQ(g.cell, c.cell);
    EXPECT_DOUBLE_EQ(g.point(1), c.firstLine);
    EXPECT_DOUBLE_EQ(g.point(c.size), c.lastLine);
}

INSTANTIATE_TEST_SUITE_P(
    Board, Layouts,
    ::testing::Values(
        // The smaller side counts: row 1 at y 30, column T at x 570.
        LayoutCase{"ProblemWithCoordinates", Variant::Problem, true, 800, 600, 19, 30, 30, 570},
        LayoutCase{"ProblemWithoutCoordinates", Variant::Problem, false, 450, 450, 9, 50, 25, 425},
        // The play variant keeps its margin without coordinates.
        LayoutCase{"PlayWithoutCoordinates", Variant::Play, false, 400, 500, 19, 20, 20, 380},
        LayoutCase{"PlayTwentyOne", Variant::Play, true, 440, 440, 21, 20, 20, 420}),
    [](const auto& info) { return std::string(info.param.name); });

struct StarCase {
    int size;
    std::vector<std::pair<int, int>> points;
};

void PrintTo(const StarCase& c, std::ostream* out)
{
    *out << "size " << c.size;
}

class StarPoints : public ::testing::TestWithParam<StarCase> {};

TEST_P(StarPoints, FollowTheTable)
{
    EXPECT_EQ(boardview::starPoints(GetParam().size), GetParam().points) << GetParam().size;
}

// Vectors compare element by element, so the expected order counts: size 13 lists the centre
// first. Sizes 5, 7, 8 and 21 expect no points.
INSTANTIATE_TEST_SUITE_P(
    Board, StarPoints,
    ::testing::Values(StarCase{5, {}}, StarCase{7, {}}, StarCase{21, {}}, StarCase{8, {}},
                      StarCase{9, {{3, 3}, {7, 3}, {5, 5}, {3, 7}, {7, 7}}},
                      StarCase{11, {{3, 3}, {9, 3}, {6, 6}, {3, 9}, {9, 9}}},
                      StarCase{13, {{7, 7}, {4, 4}, {10, 4}, {4, 10}, {10, 10}}},
                      StarCase{15, {{4, 4}, {4, 8}, {4, 12}, {8, 4}, {8, 8}, {8, 12}, {12, 4}, {12, 8}, {12, 12}}},
                      StarCase{19, {{4, 4}, {4, 10}, {4, 16}, {10, 4}, {10, 10}, {10, 16}, {16, 4}, {16, 10}, {16, 16}}}),
    [](const auto& info) { return "Size" + std::to_string(info.param.size); });

TEST(HitTesting, PositionsPickLinesAndWindows)
{
    struct Case {
        GridLayout layout;
        double pos;
        int line;
        int window;
    };
    // Side 400, 19 lines: cell 20 with the margin, 400 / 19 without.
    const double plain = 400.0 / 19;
    const Case cases[] = {
        {GridLayout::Margin, 29, 1, 1},
        {GridLayout::Margin, 31, 2, 2},
        {GridLayout::Margin, 395, 0, 0},
        // Half a cell from a line is outside its reach but the start of its window.
        {GridLayout::Margin, 10, 0, 1},
        {GridLayout::Margin, 30, 0, 2},
        {GridLayout::Margin, 389.9, 19, 19},
        {GridLayout::Margin, -5, 0, 0},
        // Without the margin a position left of the board still picks the first line, but no window.
        {GridLayout::NoMargin, -3, 1, 0},
        {GridLayout::NoMargin, 0, 1, 1},
        {GridLayout::NoMargin, plain - 0.01, 1, 1},
        {GridLayout::NoMargin, plain, 2, 2},
        {GridLayout::NoMargin, 399, 19, 19},
        {GridLayout::NoMargin, 400, 0, 0},
    };
    for (const Case& c : cases) {
        const BoardGeometry g = BoardGeometry::of(400, 400, 19, c.layout);
        EXPECT_EQ(g.lineAt(c.pos), c.line) << c.pos;
        EXPECT_EQ(g.windowAt(c.pos), c.window) << c.pos;
    }
    // A zero-sized board has no lines, so any position picks none.
    EXPECT_EQ(BoardGeometry::of(0, 0, 19, GridLayout::Margin).lineAt(5), 0);
}

TEST(Rounding, HalvesGoToTheEvenNeighbour)
{
    // Values just either side of 2.5 show that only exact halves go to the even neighbour.
    const std::pair<double, double> cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2},
                                               {2.4999, 2}, {2.5001, 3}, {7, 7}};
    for (const auto& [value, rounded] : cases)
        EXPECT_EQ(platform::gui::roundHalfEven(value), rounded) << value;
}

}  // namespace
