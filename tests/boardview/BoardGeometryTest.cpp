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

INSTANTIATE_TEST_SUITE_P(
    Board, StarPoints,
    ::testing::Values(StarCase{5, {}}, StarCase{7, {}}, StarCase{21, {}}, StarCase{8, {}},
                      StarCase{9, {{3, 3}, {7, 3}, {5, 5}, {3, 7}, {7, 7}}},
                      StarCase{11, {{3, 3}, {9, 3}, {6, 6}, {3, 9}, {9, 9}}},
                      StarCase{13, {{7, 7}, {4, 4}, {10, 4}, {4, 10}, {10, 10}}},
                      StarCase{15, {{4, 4}, {4, 8}, {4, 12}, {8, 4}, {8, 8}, {8, 12}, {12, 4}, {12, 8}, {12, 12}}},
                      StarCase{19, {{4, 4}, {4, 10}, {4, 16}, {10, 4}, {10, 10}, {10, 16}, {16, 4}, {16, 10}, {16, 16}}}),
    [](const auto& info) { return "Size" + std::to_string(info.param.size); });

TEST(Rounding, HalvesGoToTheEvenNeighbour)
{
    const std::pair<double, double> cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2},
                                               {2.4999, 2}, {2.5001, 3}, {7, 7}};
    for (const auto& [value, rounded] : cases)
        EXPECT_EQ(platform::gui::roundHalfEven(value), rounded) << value;
}

}  // namespace
