#pragma once
// The catalogue's tile grid: two rows of three square tiles in the class area, each row standing on a
// shelf picture 908 x 110 stretched to the area's width.

#include <vector>

#include "platform/gui/Geometry.h"

namespace client {

struct ClassGrid {
    static constexpr int kRows = 2;     // LessonRowCount
    static constexpr int kColumns = 3;  // LessonColCount
    static constexpr int kPerPage = kRows * kColumns;

    float viewWid = 0, viewHei = 0;  // tile size
    float colDif = 0, rowDif = 0;    // gaps
    float shelfHeight = 0;

    // The grid for an area of width x height; previousShelf is the shelf height before this size came
    // (the tiles leave room for half of it under each row, scaled by the area's height).
    static ClassGrid compute(float width, float height, float previousShelf);

    // Where the first `shown` tiles of a page stand, in the area's coordinates. Gaps that round down to
    // nothing are widened to 10, the tiles shrinking by 20 to make room.
    std::vector<platform::gui::RectF> tileRects(int shown) const;
    // The shelf of the row whose tile stands at tile: its top, a third of its height above the tile's foot.
    float shelfTop(const platform::gui::RectF& tile) const { return tile.bottom - shelfHeight / 3; }
};

// Pages of a list of count classes (at least 1); the page after a step from page, kept in 0..pages-1.
int ClassPageCount(int count);
int ClampPage(int page, int count);

}  // namespace client
