#pragma once
// What the board draws where, on any canvas: the background with grid, star points and coordinates,
// the marks of a move, move numbers and teaching drawings. The board view runs these inside its redraw;
// they keep no state.

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "boardview/BoardGeometry.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/Canvas.h"
#include "records/BasicClass.h"
#include "records/TStepNode.h"

namespace boardview {

using platform::gui::Argb;

namespace colours {
constexpr Argb kBlack = 0xFF000000;
constexpr Argb kWhite = 0xFFFFFFFF;
constexpr Argb kBlue = 0xFF0000FF;
constexpr Argb kRed = 0xFFFF0000;
}  // namespace colours

// The stone on a point (column and row from 1): 0 empty, 1 black, 2 white.
using StoneAt = std::function<int(int column, int row)>;

// Fills the whole width x height with the board picture repeated from the top left, then draws the grid
// lines, the star points and, with coordinates, the column letters above and the row numbers left of
// the grid (row 1 at the top). With the margin layout and coordinates false no text is written.
void paintBackground(platform::gui::Canvas& canvas, const platform::gui::Bitmap& picture, float width, float height,
                     const BoardGeometry& geometry, bool coordinates);

struct MarkLook {
    // Font size of letter marks.
    float letterSize = 0;
    // Letter marks first get a faint white square.
    bool letterBackdrop = false;
};

// Draws a mark text: three-character items of a code ("0" disc, "1" triangle, "2" upright cross, "3"
// diagonal cross, "4" square, "a" to "z" the letter) and the point's column and row letters. Marks are
// blue on an empty point, white on black and black on white. Items off the board and unknown codes draw
// nothing; a trailing part shorter than an item is ignored.
void drawMarks(platform::gui::Canvas& canvas, const BoardGeometry& geometry, std::string_view marks,
               const StoneAt& stoneAt, const MarkLook& look);

struct NumberLook {
    // Side of the square box around the point, in cells.
    float boxCells = 0.9f;
    // Font sizes for numbers up to 9, from 10 to 99 and from 100.
    float sizes[3] = {0, 0, 0};
    Argb onBlack = colours::kBlack;
    Argb onWhite = colours::kBlack;
    // Empty: the family and style stay as the canvas holds them.
    std::string family;
    bool bold = false;
    // The widest a number may be written, in cells: a wider one is written smaller. 0 keeps the sizes.
    float fitCells = 0;
    // The face's widest figure per pixel of font size (widestFigureEm); 0 has each drawing measure it.
    float figureEm = 0;
};

// The advance of the widest figure "0" to "9" in the canvas's font family and style, per pixel of font
// size.
float widestFigureEm(platform::gui::Canvas& canvas);

// Writes number - countStart on every stone whose number is above countStart; empty points get none.
void drawMoveNumbers(platform::gui::Canvas& canvas, const BoardGeometry& geometry, const records::TSqureInt& numbers,
                     const StoneAt& stoneAt, int countStart, const NumberLook& look);

// The control points of a smooth curve segment from p1 to p2 with neighbours p0 and p3, all scaled by
// scale first. Two segments of length 0 in a row count as equal weights.
std::pair<records::TRealPoint, records::TRealPoint> CurveControlPoints(records::TRealPoint p0, records::TRealPoint p1,
                                                                       records::TRealPoint p2, records::TRealPoint p3,
                                                                       float scale);

struct IntPoint {
    int x = 0;
    int y = 0;
};
float PointDistance(IntPoint a, IntPoint b);

// The free-hand figure through points scaled by scale: a line from point 0 to point 1, a cubic curve to
// every second point after it, and a separate last segment when exactly two points are left. Empty for
// fewer than two points. With wholePixels every point is rounded to the nearest pixel.
platform::gui::PathData freeHandPath(std::span<const records::TRealPoint> points, float scale, bool wholePixels = false);

// Draws teaching drawings with coordinates scaled by scale: line, ellipse and rectangle drawings pair by
// pair, free-hand drawings as freeHandPath, in base colour; the selected drawing or pair in red.
void drawDrawings(platform::gui::Canvas& canvas, const std::vector<records::TDrawPoint>& drawings,
                  records::DrawingSelection selection, Argb base, float scale);

// The box of a point (column and row from 1): a cell wide and high around its centre.
platform::gui::RectF cellBox(const BoardGeometry& geometry, int column, int row);

}  // namespace boardview
