#include "client/shell/TipLayout.h"

#include <algorithm>

namespace client::tiplayout {

QSizeF boxSize(QSizeF panel)
{
    return {kBoxWidth * std::min(panel.width() / kDesignWidth, kMaxGrowth),
            kBoxHeight * std::min(panel.height() / kDesignHeight, kMaxGrowth)};
}

QRectF boxRect(QSizeF panel)
{
    const QSizeF box = boxSize(panel);
    return {(panel.width() - box.width()) / 2, (panel.height() - box.height()) / 2, box.width(), box.height()};
}

BoxParts boxParts(QSizeF box)
{
    const double k = box.height() / kBoxHeight;
    const double sx = box.width() / kBoxWidth;
    BoxParts parts;
    parts.topBar = {0, 0, box.width(), 41 * k};
    parts.messageArea = {0, 41 * k, box.width(), 72 * k};
    parts.bottomBar = {0, box.height() - 50 * k, box.width(), 50 * k};
    parts.sureButton = {40 * sx, 125 * k, 100 * sx, 25 * k};
    parts.cancelButton = {176 * sx, 125 * k, 100 * sx, 25 * k};
    return parts;
}

double titleFontSize(double titleWidth)
{
    return titleWidth / kBoxWidth * 16;
}

double messageFontSize(double messageWidth)
{
    return messageWidth / kBoxWidth * 15;
}

}  // namespace client::tiplayout
