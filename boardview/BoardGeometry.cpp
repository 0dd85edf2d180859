/*
 * Turns a pointer position along one axis into a board line for either grid layout, and lists the
 * star points of the board sizes that have them. Both lookups return 0 when the cell size is not
 * positive or the position is not finite.
 */
#include "boardview/BoardGeometry.h"

#include <cmath>

namespace boardview {

namespace {

// k when it is a line of a board of size lines, else 0.
int lineOrNone(double k, int size)
{
    return k >= 1 && k <= size ? static_cast<int>(k) : 0;
}

}  // namespace

int BoardGeometry::lineAt(double pos) const
{
    if (!(cell > 0) || !std::isfinite(pos))
        return 0;
    const double q = pos / cell;
    if (layout == GridLayout::Margin) {
        const double k = std::floor(q + 0.5);
        // A position exactly halfway between two lines picks none: q = 3.5 gives k = 4 and a
        // distance of 0.5, which is not below 0.5.
        return std::fabs(q - k) < 0.5 ? lineOrNone(k, size) : 0;
    }
    return q < 0 ? (size >= 1 ? 1 : 0) : lineOrNone(std::floor(q) + 1, size);
}

int BoardGeometry::windowAt(double pos) const
{
    if (!(cell > 0) || !std::isfinite(pos))
        return 0;
    const double q = pos / cell;
    return lineOrNone(layout == GridLayout::Margin ? std::floor(q + 0.5) : std::floor(q) + 1, size);
}

std::vector<std::pair<int, int>> starPoints(int size)
{
    switch (size) {
    case 9:
        return {{3, 3}, {7, 3}, {5, 5}, {3, 7}, {7, 7}};
    case 11:
        return {{3, 3}, {9, 3}, {6, 6}, {3, 9}, {9, 9}};
    case 13:
        return {{7, 7}, {4, 4}, {10, 4}, {4, 10}, {10, 10}};
    case 15:
    case 17:
    case 19: {
        const int lines[] = {4, (size + 1) / 2, size - 3};
        std::vector<std::pair<int, int>> points;
        for (int column : lines)
            for (int row : lines)
                points.emplace_back(column, row);
        return points;
    }
    default:
        return {};
    }
}

}  // namespace boardview
