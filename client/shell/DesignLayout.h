#pragma once
// Helpers of the screens that lay their children out from a design size: places computed in fractions
// of a pixel become whole-pixel widget rectangles, font sizes become pixel sizes.

#include <QFont>
#include <QRect>
#include <QRectF>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace client {

// The whole-pixel rectangle whose edges are the rounded edges of rect, so neighbours stay touching.
inline QRect pixelRect(const QRectF& rect)
{
    const int left = static_cast<int>(std::lround(rect.left()));
    const int top = static_cast<int>(std::lround(rect.top()));
    return {left, top, static_cast<int>(std::lround(rect.right())) - left,
            static_cast<int>(std::lround(rect.bottom())) - top};
}

// Sets the widget's font to size pixels, rounded, at least 1.
inline void setFontPixelSize(QWidget& widget, double size)
{
    QFont font = widget.font();
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    widget.setFont(font);
}

}  // namespace client
