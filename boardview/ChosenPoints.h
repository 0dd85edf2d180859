#pragma once
// The point lists of choose-the-points problems: two-letter points (column letter, row letter) written
// one after the other without separators, so DD and PQ make "DDPQ".

#include <string_view>

namespace boardview {

// Whether point is not yet in list. An empty list, or one that ends in half a point, holds no point.
bool IsNewChosenPoint(std::string_view list, std::string_view point);

// How the chosen points stand against the answer points, each chosen point using up one answer point:
// -1 a chosen point is no (remaining) answer point, or either list ends in half a point; 1 right so
// far with answer points left; 0 complete.
int CompareChosenPoints(std::string_view chosen, std::string_view answer);

}  // namespace boardview
