#pragma once
// Where the parts of a chapter tile stand for a given tile size: the title line across the top, the
// chapter name below it with side margins, and the download badge in the top right corner. Sizes follow
// the tile from its design width of 260, in which the badge is 60 square and 30 from the top and right.

#include "platform/gui/Geometry.h"

namespace client {

struct ChapterTileLayout {
    static constexpr float kDesignWidth = 260;
    static constexpr float kBadgeSide = 60;
    static constexpr float kBadgeMargin = 30;

    platform::gui::RectF title;
    float titleFontSize = 0;
    platform::gui::RectF content;
    float contentFontSize = 0;
    platform::gui::RectF badge;
    // Where the title is written: the title line left of the badge, which would cover the title's end.
    platform::gui::RectF titleText;

    // titleScale: the title line's height as a fraction of the tile's height; contentOffset: the left and
    // right margins of the name as a fraction of the tile's width.
    static ChapterTileLayout compute(float width, float height, float titleScale, float contentOffset);
};

}  // namespace client
