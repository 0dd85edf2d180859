#include "client/browser/ChapterTileLayout.h"

#include <algorithm>

namespace client {

ChapterTileLayout ChapterTileLayout::compute(float width, float height, float titleScale, float contentOffset)
{
    ChapterTileLayout layout;
    const float titleHeight = height * titleScale;
    layout.title = platform::gui::RectF::fromSize(0, 0, width, titleHeight);
    layout.titleFontSize = titleHeight * (1 - titleScale) * 0.75f;
    layout.content = platform::gui::RectF::fromSize(width * contentOffset, titleHeight, width * (1 - 2 * contentOffset),
                                                    height * (1 - titleScale));
    layout.contentFontSize = width * 26 / kDesignWidth;
    const float badgeSide = width * kBadgeSide / kDesignWidth;
    const float badgeMargin = width * kBadgeMargin / kDesignWidth;
    layout.badge = platform::gui::RectF::fromSize(width - badgeSide - badgeMargin, badgeMargin, badgeSide, badgeSide);
    // The badge reaches down into the title line; a third of its margin keeps the title clear of it, and
    // half of it keeps the title off the tile's left edge.
    const float titleLeft = badgeMargin / 2;
    layout.titleText = platform::gui::RectF::fromSize(
        titleLeft, 0, std::max(0.0f, layout.badge.left - badgeMargin / 3 - titleLeft), titleHeight);
    return layout;
}

}  // namespace client
