#include "boardview/BoardGeometry.h"

namespace boardview {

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
