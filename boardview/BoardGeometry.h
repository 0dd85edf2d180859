#pragma once
// Where the board's lines and points lie in the view. With the margin layout (the play variant always,
// the problem variant while coordinates are shown) a margin of one cell holds the coordinates and the
// point of column x, row y (both from 1, row 1 at the top) lies at (x * cell, y * cell) with
// cell = side / (N + 1); without it cell = side / N and the point lies at the middle of its cell.
// side is the smaller of the view's width and height.

#include <utility>
#include <vector>

#include "records/Variant.h"

namespace boardview {

enum class GridLayout { Margin, NoMargin };

// The layout a view of the variant shows with its coordinate setting.
constexpr GridLayout layoutOf(records::Variant variant, bool showCor)
{
    return variant == records::Variant::Problem && !showCor ? GridLayout::NoMargin : GridLayout::Margin;
}

struct BoardGeometry {
    double side = 0;
    double cell = 0;
    int size = 19;
    GridLayout layout = GridLayout::Margin;

    static BoardGeometry of(double width, double height, int size, GridLayout layout)
    {
        BoardGeometry g;
        g.side = width < height ? width : height;
        g.size = size;
        g.layout = layout;
        g.cell = layout == GridLayout::Margin ? g.side / (size + 1) : g.side / size;
        return g;
    }

    // Centre of the column (from 1) along x; rows use the same rule along y.
    double point(int line) const { return layout == GridLayout::Margin ? line * cell : (line - 1) * cell + cell / 2; }
    bool onBoard(int column, int row) const { return column >= 1 && row >= 1 && column <= size && row <= size; }

    // The line (from 1) that a pointer position along one axis picks, 0 for none. With the margin layout
    // a line is picked by a position less than half a cell from it; without it by a position in its
    // cell, and a position before the first cell picks line 1.
    int lineAt(double pos) const;
    // The line whose window holds the position, 0 for none: the half-open cell around the line with the
    // margin layout, the line's own cell without it.
    int windowAt(double pos) const;
};

// The star points of a board size as (column, row) from 1; none for sizes without them.
std::vector<std::pair<int, int>> starPoints(int size);

}  // namespace boardview
