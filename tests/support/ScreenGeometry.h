#pragma once
// Geometry checks of the screens at the window sizes a student uses: where a control stands in a screen,
// whether a text fits its box, and the shape a picture is drawn in.

#include <QFontMetricsF>
#include <QLabel>
#include <QRectF>
#include <QSize>
#include <QWidget>

#include <cmath>
#include <string>
#include <vector>

namespace testsupport {

// The window sizes the screens are checked at.
inline const std::vector<QSize> kWindowSizes = {QSize(800, 600), QSize(1280, 800), QSize(1920, 1080)};

inline std::string sizeText(QSize size)
{
    return std::to_string(size.width()) + "x" + std::to_string(size.height());
}

inline std::string rectText(const QRectF& r)
{
    return std::to_string(std::lround(r.width())) + "x" + std::to_string(std::lround(r.height())) + " at " +
           std::to_string(std::lround(r.x())) + "," + std::to_string(std::lround(r.y()));
}

// The rectangle of widget in root's coordinates.
inline QRectF placeIn(const QWidget* root, const QWidget* widget)
{
    return {QPointF(widget->mapTo(root, QPoint(0, 0))), QSizeF(widget->size())};
}

// The label's text, in its font, is no wider than the label's contents on one line.
inline bool fitsOnOneLine(const QLabel& label)
{
    return QFontMetricsF(label.font()).horizontalAdvance(label.text()) <= label.contentsRect().width();
}

// The proportions of a drawn rectangle are those of the picture, within a pixel either way.
inline bool keepsShape(const QRectF& drawn, QSizeF picture)
{
    if (picture.isEmpty() || drawn.isEmpty())
        return false;
    const double scale = drawn.width() / picture.width();
    return std::abs(picture.height() * scale - drawn.height()) <= 1.0;
}

}  // namespace testsupport
