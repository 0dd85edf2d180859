/*
 * Works out the practice screen's geometry from sizes alone. framePlaces scales each control's
 * design rectangle, set on an 1100 x 817 design, by separate x and y factors, then narrows the
 * title's text area where the mascot covers it. The other functions are separate calculations the
 * widgets call as needed: the board zoom for a problem's stone box, the shrinking of a long
 * comment's font, and the places of the choice panel, the hand panel and the feedback picture. No
 * state is shared, so each result depends only on its arguments.
 */
#include "client/study/PracticeLayout.h"

#include <algorithm>
#include <cmath>

#include "client/study/StudyBoardLayout.h"

namespace client::practice {

namespace {

// Width and height come first in the parameters but last in the result: scaled(99, 120, 770, 384,
// 0.5, 0.5) gives {385, 192, 49.5, 60}.
QRectF scaled(double width, double height, double x, double y, double sx, double sy)
{
    return {x * sx, y * sy, width * sx, height * sy};
}

constexpr double kChoiceWidth = 479;
constexpr double kChoiceHeight = 304;
constexpr double kHandWidth = 374;
constexpr double kHandHeight = 163;

}  // namespace

QRectF studyLayerRect(QSizeF frame)
{
    // A frame without area gives an empty rectangle, and the ratio below then never divides by a
    // zero height.
    if (frame.width() <= 0 || frame.height() <= 0)
        return {};
    // Width is the limiting side when width / height is at most 9 / 7. For a 1000 x 1000 frame, s
    // = 1 and the layer is 900 x 700 at (50, 150). For a 2000 x 750 frame, s = 1 and it sits at
    // (550, 25).
    const double s = frame.width() / frame.height() <= 9.0 / 7.0 ? frame.width() / 1000 : frame.height() / 750;
    const double width = 900 * s;
    const double height = 700 * s;
    return {(frame.width() - width) / 2, (frame.height() - height) / 2, width, height};
}

FramePlaces framePlaces(QSizeF frame)
{
    const double sx = frame.width() / kDesignWidth;
    const double sy = frame.height() / kDesignHeight;
    FramePlaces p;
    p.board = scaled(615, 615, 48, 148, sx, sy);
    p.title = scaled(281, 80, 720, 168, sx, sy);
    p.titleFontSize = 26 * sy;
    p.comment = scaled(217, 105, 760, 240, sx, sy);
    p.commentFontSize = 26 * sy;
    p.previous = scaled(99, 120, 770, 384, sx, sy);
    p.next = scaled(99, 120, 916, 384, sx, sy);
    p.again = scaled(99, 120, 770, 528, sx, sy);
    p.answer = scaled(99, 120, 916, 528, sx, sy);
    p.back = scaled(99, 120, 916, 661, sx, sy);
    p.counter = scaled(81, 33, 976, 266, sx, sy);
    p.counterFontSize = 24 * sy;
    p.study = scaled(99, 120, 770, 661, sx, sy);
    // Both sides use sx, so the feedback area stays square whatever the frame's shape.
    p.feedback = QRectF(488 * sx, 80 * sy, 300 * sx, 300 * sx);
    p.mascot = scaled(133, 183, 960, 32, sx, sy);
    // The mascot reaches down beside the title line and is drawn over it: the title is written short of
    // it, half a letter away at least, on a second line when it must.
    p.titleText = QRectF(0, 0, p.title.width(), p.title.height());
    const double gap = std::max(8 * sx, p.titleFontSize / 2);
    // At design scale the title spans x 720 to 1001 and y 168 to 248, and the mascot spans x 960
    // to 1093 and y 32 to 215. They overlap, and gap = max(8, 13) = 13, so the text width is 960 -
    // 720 - 13 = 227.
    if (p.mascot.top() < p.title.bottom() && p.mascot.bottom() > p.title.top() && p.mascot.left() - gap < p.title.right())
        p.titleText.setWidth(std::max(0.0, p.mascot.left() - p.title.left() - gap));
    p.studyLayer = studyLayerRect(frame);
    return p;
}

BoardZoom zoomToStones(const QRectF& area, QPointF origin, int boardSize, const records::BoundingBox& stones)
{
    const double width = area.width();
    const double height = area.height();
    const double d = std::min(width, height);
    // The largest centred square, with the area left where the layout put it.
    const BoardZoom whole{{(width - d) / 2, (height - d) / 2, d, d}, area.topLeft()};
    if (boardSize <= 13)
        return whole;
    // A side of -1 means no move was read: widened below, it would zoom into the top-left corner.
    if (stones.left < 1 || stones.top < 1 || stones.right < 1 || stones.bottom < 1)
        return whole;
    // Each side widens by three lines and snaps to the board edge (0 or 20) when near it. A box
    // from 10 to 12 becomes 7 to 15. A single column at 10 still gives 7 to 13, six lines across.
    const int left = stones.left > 4 ? stones.left - 3 : 0;
    const int top = stones.top > 4 ? stones.top - 3 : 0;
    const int right = stones.right < 16 ? stones.right + 3 : 20;
    const int bottom = stones.bottom < 16 ? stones.bottom + 3 : 20;
    const int spanX = right - left;
    const int spanY = bottom - top;
    // A widened box spanning 19 or more lines either way would show almost the whole board, so the
    // plain square is used.
    if (spanX >= 19 || spanY >= 19)
        return whole;
    // A tall area moves down by half its spare height from its last set origin. A wide area moves
    // right by half its spare width only when the box reaches the right edge but not the left.
    QPointF at = area.topLeft();
    if (width < height)
        at.setY((height - width) / 2 + origin.y());
    else if (height < width && left != 0 && right == 20)
        at.setX((width - height) / 2 + origin.x());
    return {studyboard::zoomedBoardRect(d, left, top, right, bottom), at};
}

double contentFontSize(double baseSize, double textWidth, double lineWidth)
{
    // Non-positive or non-finite widths keep the base size and avoid dividing by zero.
    if (lineWidth <= 0 || textWidth <= 0 || !std::isfinite(textWidth))
        return baseSize;
    const double lines = std::ceil(textWidth / lineWidth);
    if (lines <= 3)
        return baseSize;
    return baseSize * (lineWidth * 3) / textWidth;
}

ChoicePanelPlace choicePanelPlace(QSizeF area)
{
    // For a 650 x 750 area, k = 1 and the panel is 479 x 304 at x 85.5. The clamp keeps a negative
    // size from giving a negative scale.
    const double k = std::max(0.0, std::min(area.width() / 650, area.height() / 750));
    const double width = kChoiceWidth * k;
    return {{(area.width() - width) / 2, 0, width, kChoiceHeight * k}, k, 25 * k};
}

QRectF choiceOptionRect(int option, double scale)
{
    // Options outside 1 to 4 clamp to the first or fourth place. Options 1 and 2 form the top row
    // and 3 and 4 the bottom row, left then right.
    const int index = std::clamp(option, 1, 4) - 1;
    const double x = index % 2 == 0 ? 30 : 249;
    const double y = index < 2 ? 50 : 170;
    return {x * scale, y * scale, 200 * scale, 100 * scale};
}

QRectF choiceMarkRect(const QRectF& option, double scale)
{
    const double side = 56 * scale;
    return {(option.width() - side) / 2 + option.x(), (option.height() - side) / 2 + option.y(), side, side};
}

HandPanelPlace handPanelPlace(const QRectF& again, const QRectF& answer, double frameHeight)
{
    // The panel spans from the left edge of "try again" to the right edge of "show the answer",
    // with the 374 : 163 shape. frameHeight passes straight through as startY.
    const double width = answer.width() + answer.x() - again.x();
    const double height = width * kHandHeight / kHandWidth;
    return {{again.x(), answer.y() + answer.height(), width, height}, frameHeight};
}

HandPanelParts handPanelParts(QSizeF panel)
{
    const double a = panel.width() / kHandWidth;
    const double b = panel.height() / kHandHeight;
    HandPanelParts parts{.previous = {32 * a, 32 * b, 99 * a, 120 * b},
                         .next = {256 * a, 32 * b, 99 * a, 120 * b},
                         .close = {352 * a, -16 * b, 51 * a, 49 * b},
                         .outline = {}};
    // The close button starts at -16 * b and ends at 403 * a, past the 374-wide panel, so the
    // outline reaches above and to the right of the panel.
    parts.outline = QRectF(QPointF(0, 0), panel).united(parts.close);
    return parts;
}

QRectF feedbackPictureRect(QSizeF layer, QSizeF picture)
{
    if (picture.width() <= 0 || picture.height() <= 0 || layer.width() <= 0 || layer.height() <= 0)
        return {};
    // Widths are floored to whole pixels. For a 500 x 300 layer and a 400 x 200 picture, the
    // result is 400 x 200 at (50, 50). For a 200 x 400 picture, 800 is too tall, so it becomes 150
    // x 300 at (175, 0).
    double width = std::floor(layer.width() * 4 / 5);
    double height = picture.height() / picture.width() * width;
    if (layer.height() < height) {
        height = std::floor(layer.height());
        width = picture.width() / picture.height() * height;
    }
    return {(layer.width() - width) / 2, (layer.height() - height) / 2, width, height};
}

}  // namespace client::practice
