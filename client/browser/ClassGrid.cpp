#include "client/browser/ClassGrid.h"

#include <algorithm>
#include <cmath>

namespace client {

ClassGrid ClassGrid::compute(float width, float height, float previousShelf)
{
    ClassGrid grid;
    grid.shelfHeight = width / 908 * 110;
    const float candW = std::trunc(width / kColumns);
    const float candH = height > 0 ? std::trunc((height - kRows * (previousShelf * (height / 457) * 0.5f)) / kRows) : 0;
    const float size = std::max(0.0f, std::min(candW, candH));
    grid.viewWid = grid.viewHei = size;
    grid.colDif = (width - kColumns * size) / (kColumns + 1);
    grid.rowDif = (height - kRows * size) / (kRows + 1);
    return grid;
}

std::vector<platform::gui::RectF> ClassGrid::tileRects(int shown) const
{
    float w = viewWid, h = viewHei, cg = colDif, rg = rowDif;
    if (shown > 0 && std::trunc(cg) == 0) {
        w -= 20;
        h -= 20;
        cg = 10;
        rg += 10;
    }
    std::vector<platform::gui::RectF> rects;
    for (int i = 0; i < std::min(shown, kPerPage); ++i) {
        const int row = i / kColumns;
        const int column = i % kColumns;
        rects.push_back(platform::gui::RectF::fromSize(static_cast<float>(column + 1) * cg + static_cast<float>(column) * w,
                                                       static_cast<float>(row + 1) * rg + static_cast<float>(row) * h,
                                                       std::max(0.0f, w), std::max(0.0f, h)));
    }
    return rects;
}

int ClassPageCount(int count)
{
    return std::max(1, (std::max(count, 0) + ClassGrid::kPerPage - 1) / ClassGrid::kPerPage);
}

int ClampPage(int page, int count)
{
    return std::clamp(page, 0, ClassPageCount(count) - 1);
}

}  // namespace client
