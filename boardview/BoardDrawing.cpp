/*
 * Paints the board for a view: a background picture with grid lines, optional coordinate labels
 * and star points, then marks on points, move numbers fitted to their cells, and the user's
 * drawings scaled to the view. Each painter takes a Canvas and a BoardGeometry and sets the fill,
 * stroke and font it needs just before painting, leaving them changed afterwards. Only
 * widestFigureEm puts back what it alters. Free-hand drawings become smooth paths through
 * freeHandPath, whose curve controls come from CurveControlPoints.
 */
#include "boardview/BoardDrawing.h"

#include <algorithm>
#include <cmath>

#include "records/MoveText.h"

namespace boardview {

using platform::gui::Canvas;
using platform::gui::FillKind;
using platform::gui::PathData;
using platform::gui::PointF;
using platform::gui::RectF;
using platform::gui::TextAlign;
using records::TRealPoint;

namespace {

PointF at(double x, double y)
{
    return {static_cast<float>(x), static_cast<float>(y)};
}

RectF box(double left, double top, double right, double bottom)
{
    return {static_cast<float>(left), static_cast<float>(top), static_cast<float>(right), static_cast<float>(bottom)};
}

// Orders two opposite corners so left ≤ right and top ≤ bottom, whatever the drag direction;
// a=(10,5), b=(2,8) gives (2,5,10,8).
RectF corners(PointF a, PointF b)
{
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// Clearing the bitmap pointer stops a later solid fill from still referring to the background
// picture that paintBackground set.
void setSolidFill(Canvas& canvas, Argb colour)
{
    canvas.fill.kind = FillKind::Solid;
    canvas.fill.bitmap = nullptr;
    canvas.fill.colour = colour;
}

}  // namespace

// A square one cell wide centred on the point; with the point at 40 and a cell of 20 it spans 30
// to 50.
RectF cellBox(const BoardGeometry& geometry, int column, int row)
{
    const double px = geometry.point(column);
    const double py = geometry.point(row);
    const double half = geometry.cell / 2;
    return box(px - half, py - half, px + half, py + half);
}

void paintBackground(Canvas& canvas, const platform::gui::Bitmap& picture, float width, float height,
                     const BoardGeometry& geometry, bool coordinates)
{
    // The fill keeps only a pointer to the picture, so the picture must outlive the fill until
    // setSolidFill replaces it further down.
    canvas.fill.kind = FillKind::Bitmap;
    canvas.fill.bitmap = &picture;
    canvas.FillRect({0, 0, width, height}, 1);

    const int n = geometry.size;
    const double first = geometry.point(1);
    const double last = geometry.point(n);
    canvas.stroke = {colours::kBlack, 1};
    // Row lines run from the first to the last point; the column lines follow, so both stop at the
    // outer lines and not at the canvas edge.
    for (int f = 1; f <= n; ++f)
        canvas.DrawLine(at(first, geometry.point(f)), at(last, geometry.point(f)), 1);
    for (int f = 1; f <= n; ++f)
        canvas.DrawLine(at(geometry.point(f), first), at(geometry.point(f), last), 1);
    setSolidFill(canvas, colours::kBlack);

    const double cell = geometry.cell;
    // Labels are drawn only when the layout leaves a margin for them.
    if (coordinates && geometry.layout == GridLayout::Margin) {
        // The label box is a rounded third of a cell, but never smaller than the measured "H"
        // height or "99" width, so two-digit rows fit.
        const double boxSide = platform::gui::roundHalfEven(cell / 3);
        canvas.font.size = static_cast<float>(cell / 3);
        const double letterHeight = std::max<double>(boxSide, canvas.TextHeight("H"));
        const double numberWidth = std::max<double>(boxSide, canvas.TextWidth("99"));
        for (int f = 1; f <= n; ++f) {
            // The box starts a sixth of a cell before f·cell and is a third wide, so it is centred
            // on f·cell; with cell 30 and f 2 it spans 55 to 65.
            const double left = f * cell - cell / 6;
            canvas.FillText(box(left, 0, left + boxSide, letterHeight), records::CorNumToStr(f), false, 1,
                            TextAlign::Center, TextAlign::Leading);
            const double top = f * cell - cell / 6;
            // Row numbers sit 2 pixels in from the left edge.
            canvas.FillText(box(2, top, 2 + numberWidth, top + letterHeight), std::to_string(f), false, 1,
                            TextAlign::Center, TextAlign::Center);
        }
    }

    // Star discs have a radius of a sixth of a cell and are outlined and filled with the black
    // fill set above.
    const double radius = cell / 6;
    for (const auto& [column, row] : starPoints(n)) {
        const double px = geometry.point(column);
        const double py = geometry.point(row);
        const RectF disc = box(px - radius, py - radius, px + radius, py + radius);
        canvas.DrawEllipse(disc, 1);
        canvas.FillEllipse(disc, 1);
    }
}

// Marks come in groups of three characters: a code, a column letter and a row letter. A trailing
// partial group and points off the board are skipped. The colour contrasts with what lies under
// it: white on stone 1, black on stone 2, blue on an empty point.
void drawMarks(Canvas& canvas, const BoardGeometry& geometry, std::string_view marks, const StoneAt& stoneAt,
               const MarkLook& look)
{
    const std::string_view items = records::trimText(marks);
    // A quarter cell, so shapes span half a cell around the point.
    const double q = geometry.cell / 4;
    for (std::size_t i = 0; i + 3 <= items.size(); i += 3) {
        const char code = items[i];
        const int column = records::CorStrToNum(items[i + 1]);
        const int row = records::CorStrToNum(items[i + 2]);
        if (!geometry.onBoard(column, row))
            continue;
        const int stone = stoneAt(column, row);
        const Argb colour = stone == 1 ? colours::kWhite : stone == 2 ? colours::kBlack : colours::kBlue;
        const double px = geometry.point(column);
        const double py = geometry.point(row);
        switch (code) {
        // Codes '0' to '4' are circle, triangle, plus, cross and square; a lower-case letter is
        // drawn as text; any other code draws nothing.
        case '0':
            setSolidFill(canvas, colour);
            canvas.FillEllipse(box(px - q, py - q, px + q, py + q), 0.8f);
            break;
        case '1': {
            PathData triangle;
            triangle.MoveTo(at(px, py - q));
            triangle.LineTo(at(px - q, py + q));
            triangle.LineTo(at(px + q, py + q));
            setSolidFill(canvas, colour);
            canvas.FillPath(triangle, 0.8f);
            // Only the colour is set here, so the outline keeps the stroke width already on the
            // canvas.
            canvas.stroke.colour = colour;
            canvas.DrawPath(triangle, 0.8f);
            break;
        }
        case '2':
            canvas.stroke = {colour, 2};
            canvas.DrawLine(at(px, py - q), at(px, py + q), 0.8f);
            canvas.DrawLine(at(px - q, py), at(px + q, py), 0.8f);
            break;
        case '3':
            canvas.stroke = {colour, 2};
            canvas.DrawLine(at(px - q, py - q), at(px + q, py + q), 0.8f);
            canvas.DrawLine(at(px - q, py + q), at(px + q, py - q), 0.8f);
            break;
        case '4':
            setSolidFill(canvas, colour);
            canvas.FillRect(box(px - q, py - q, px + q, py + q), 0.8f);
            break;
        default:
            if (code >= 'a' && code <= 'z') {
                const RectF letterBox = cellBox(geometry, column, row);
                // A faint white square lets the letter read over the grid lines.
                if (look.letterBackdrop) {
                    setSolidFill(canvas, colours::kWhite);
                    canvas.FillRect(letterBox, 0.2f);
                }
                setSolidFill(canvas, colour);
                canvas.font.family = "Times New Roman";
                canvas.font.bold = true;
                canvas.font.size = look.letterSize;
                canvas.FillText(letterBox, std::string(1, code), false, 0.8f, TextAlign::Center, TextAlign::Trailing);
            }
            break;
        }
        // Resetting the stroke means the next mark, and whatever is painted after this function,
        // starts from black at width 1.
        canvas.stroke = {colours::kBlack, 1};
    }
}

// Measures the digits at size 100 and divides by it, giving width per unit of font size; a widest
// digit of 55 gives 0.55. The font size is restored.
float widestFigureEm(Canvas& canvas)
{
    constexpr float kSize = 100;
    const float kept = canvas.font.size;
    canvas.font.size = kSize;
    float widest = 0;
    for (char figure = '0'; figure <= '9'; ++figure)
        widest = std::max(widest, canvas.TextWidth(std::string(1, figure)));
    canvas.font.size = kept;
    return widest / kSize;
}

void drawMoveNumbers(Canvas& canvas, const BoardGeometry& geometry, const records::TSqureInt& numbers,
                     const StoneAt& stoneAt, int countStart, const NumberLook& look)
{
    if (!look.family.empty()) {
        canvas.font.family = look.family;
        canvas.font.bold = look.bold;
    }
    // half is half the text box side; room is the width, in pixels, that a number may take.
    const double half = geometry.cell * look.boxCells / 2;
    const double room = geometry.cell * look.fitCells;
    // When fitting is off the figure width is 0, so sizeFor computes width 0 and keeps the wanted
    // size.
    const float figure = look.fitCells > 0 && room > 0 ? (look.figureEm > 0 ? look.figureEm : widestFigureEm(canvas)) : 0;
    // Figures are measured once, not each of hundreds of numbers: numbers of a length are alike.
    const auto sizeFor = [&](std::int64_t shown, std::size_t digits) {
        // Example: figure 0.55, wanted 12 and three digits give width 19.8; with room 15 the size
        // shrinks to 12·15/19.8 ≈ 9.1.
        const float wanted = shown <= 9 ? look.sizes[0] : shown <= 99 ? look.sizes[1] : look.sizes[2];
        const double width = static_cast<double>(figure) * wanted * static_cast<double>(digits);
        return width > room ? static_cast<float>(wanted * room / width) : wanted;
    };
    // The numbers table is indexed [row][column] from 0, while geometry and stoneAt count from 1;
    // both bounds are taken so a short table never overruns.
    const int n = std::min<int>(geometry.size, static_cast<int>(numbers.size()));
    for (int row = 0; row < n; ++row) {
        const auto& line = numbers[static_cast<std::size_t>(row)];
        const int columns = std::min<int>(geometry.size, static_cast<int>(line.size()));
        for (int column = 0; column < columns; ++column) {
            const int stone = stoneAt(column + 1, row + 1);
            if (stone != 1 && stone != 2)
                continue;
            // Subtracting in 64 bits cannot overflow; 57 with countStart 50 shows 7. Results of 0
            // or less are hidden, so moves up to the start stay unnumbered.
            const std::int64_t shown = static_cast<std::int64_t>(line[static_cast<std::size_t>(column)]) - countStart;
            if (shown <= 0)
                continue;
            const std::string text = std::to_string(shown);
            canvas.font.size = sizeFor(shown, text.size());
            setSolidFill(canvas, stone == 1 ? look.onBlack : look.onWhite);
            const double px = geometry.point(column + 1);
            const double py = geometry.point(row + 1);
            canvas.FillText(box(px - half, py - half, px + half, py + half), text, false, 1, TextAlign::Center,
                            TextAlign::Center);
        }
    }
}

// Gives the two Bézier controls for the stretch p1→p2 from its neighbours, after scaling. It joins
// the segment midpoints, splits m01–m12 and m12–m23 in proportion to the segment lengths, and
// shifts m12 so each split point lands on p1 or p2. Collinear points 0,1,2,3 give both controls at
// 1.5.
std::pair<TRealPoint, TRealPoint> CurveControlPoints(TRealPoint p0, TRealPoint p1, TRealPoint p2, TRealPoint p3, float scale)
{
    const auto scaled = [scale](TRealPoint p) { return TRealPoint{p.x * scale, p.y * scale}; };
    p0 = scaled(p0);
    p1 = scaled(p1);
    p2 = scaled(p2);
    p3 = scaled(p3);
    const auto mid = [](TRealPoint a, TRealPoint b) { return TRealPoint{(a.x + b.x) / 2, (a.y + b.y) / 2}; };
    const auto length = [](TRealPoint a, TRealPoint b) { return std::hypot(b.x - a.x, b.y - a.y); };
    const TRealPoint m01 = mid(p0, p1);
    const TRealPoint m12 = mid(p1, p2);
    const TRealPoint m23 = mid(p2, p3);
    const float l1 = length(p0, p1);
    const float l2 = length(p1, p2);
    const float l3 = length(p2, p3);
    // Coinciding points would divide by zero; an even split is used instead.
    const float k1 = l1 + l2 > 0 ? l1 / (l1 + l2) : 0.5f;
    const float k2 = l2 + l3 > 0 ? l2 / (l2 + l3) : 0.5f;
    const TRealPoint q1{m01.x + (m12.x - m01.x) * k1, m01.y + (m12.y - m01.y) * k1};
    const TRealPoint q2{m12.x + (m23.x - m12.x) * k2, m12.y + (m23.y - m12.y) * k2};
    return {TRealPoint{p1.x + (m12.x - q1.x), p1.y + (m12.y - q1.y)},
            TRealPoint{p2.x + (m12.x - q2.x), p2.y + (m12.y - q2.y)}};
}

float PointDistance(IntPoint a, IntPoint b)
{
    // Differences are taken in double so large int coordinates cannot overflow when squared.
    const double dx = static_cast<double>(b.x) - a.x;
    const double dy = static_cast<double>(b.y) - a.y;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

// Fewer than two points give an empty path. Otherwise it draws a straight line over the first two
// points, then adds curves two input points at a time, with controls from CurveControlPoints.
PathData freeHandPath(std::span<const TRealPoint> points, float scale, bool wholePixels)
{
    PathData path;
    const std::size_t count = points.size();
    if (count < 2)
        return path;
    // With wholePixels every coordinate, control points included, is rounded half-even.
    const auto place = [wholePixels](float x, float y) {
        if (wholePixels)
            return PointF{static_cast<float>(platform::gui::roundHalfEven(x)),
                          static_cast<float>(platform::gui::roundHalfEven(y))};
        return PointF{x, y};
    };
    const auto scaled = [&](std::size_t k) { return place(points[k].x * scale, points[k].y * scale); };
    path.MoveTo(scaled(0));
    path.LineTo(scaled(1));
    std::size_t k = 2;
    for (; k + 2 < count; k += 2) {
        const auto [first, second] = CurveControlPoints(points[k - 1], points[k], points[k + 1], points[k + 2], scale);
        path.CurveTo(place(first.x, first.y), place(second.x, second.y), scaled(k + 1));
    }
    // When exactly two points remain after the curves, they are added as a separate straight
    // piece.
    if (k + 2 == count) {
        path.MoveTo(scaled(count - 2));
        path.LineTo(scaled(count - 1));
    }
    return path;
}

// Line, circle and rectangle drawings hold their points in pairs, one shape per pair; an odd last
// point is ignored. A free-hand drawing is one path.
void drawDrawings(Canvas& canvas, const std::vector<records::TDrawPoint>& drawings, records::DrawingSelection selection,
                  Argb base, float scale)
{
    const auto scaled = [scale](TRealPoint p) { return PointF{p.x * scale, p.y * scale}; };
    for (std::size_t d = 0; d < drawings.size(); ++d) {
        const records::TDrawPoint& drawing = drawings[d];
        const std::vector<TRealPoint>& points = drawing.Data;
        // A negative drawing index selects nothing. A negative point index marks the whole drawing
        // red. Otherwise only the shape whose pair starts at that index is red, and a free-hand
        // drawing is red only when selected whole.
        const bool mine = selection.drawing >= 0 && static_cast<std::size_t>(selection.drawing) == d;
        const bool wholeSelected = mine && selection.point < 0;
        switch (drawing.DrawMethod) {
        case records::TDrawingType::tdLine:
        case records::TDrawingType::tdCircle:
        case records::TDrawingType::tdRectangle:
            for (std::size_t k = 0; k + 1 < points.size(); k += 2) {
                const bool selected = wholeSelected || (mine && static_cast<std::size_t>(selection.point) == k);
                canvas.stroke = {selected ? colours::kRed : base, 1};
                const PointF a = scaled(points[k]);
                const PointF b = scaled(points[k + 1]);
                if (drawing.DrawMethod == records::TDrawingType::tdLine)
                    canvas.DrawLine(a, b, 0.8f);
                else if (drawing.DrawMethod == records::TDrawingType::tdCircle)
                    canvas.DrawEllipse(corners(a, b), 0.8f);
                else
                    canvas.DrawRect(corners(a, b), 0.8f);
            }
            break;
        case records::TDrawingType::tdFree:
            if (points.size() >= 2) {
                canvas.stroke = {wholeSelected ? colours::kRed : base, 1};
                canvas.DrawPath(freeHandPath(points, scale), 0.8f);
            }
            break;
        case records::TDrawingType::tdNothing:
            break;
        }
    }
}

}  // namespace boardview
