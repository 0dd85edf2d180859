#include "client/browser/ChapterTileLayout.h"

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
    return layout;
}

}  // namespace client
