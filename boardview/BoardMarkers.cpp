// Controls placed over the board: the play board's coordinate labels, and the host's buttons (the move
// cursor and the last-move markers), which the board adopts, hooks, places, shows and hides.

#include <algorithm>
#include <string>

#include "boardview/BoardCore.h"
#include "boardview/BoardCoreHelpers.h"
#include "records/Coordinates.h"

namespace boardview {

using platform::gui::Button;
using platform::gui::Control;
using platform::gui::RectF;

// Creates one column label and one row label per line, with hit testing off.
// layoutCoordinateLabels finds them again by the names label_k_0 and label_0_k.
template <Variant V>
void BoardCore<V>::createCoordinateLabels()
{
    for (int k = 1; k <= FBoardSize; ++k) {
        // Labels reach over the first line's edge; the pointer there is the board's.
        Control& column = controls_.createOwnedButton(records::CorNumToStr(k));
        column.setHitTest(false);
        SetLabel(column, k, false, 0);
        column.setName("label_" + std::to_string(k) + "_0");
        Control& row = controls_.createOwnedButton(std::to_string(k));
        row.setHitTest(false);
        SetLabel(row, 0, true, k);
        row.setName("label_0_" + std::to_string(k));
    }
}

// Repositions the labels after a size change; a label that is no longer found is skipped.
template <Variant V>
void BoardCore<V>::layoutCoordinateLabels()
{
    for (int k = 1; k <= FBoardSize; ++k) {
        if (Control* column = controls_.findOwnedControl("label_" + std::to_string(k) + "_0"))
            SetLabel(*column, k, false, 0);
        if (Control* row = controls_.findOwnedControl("label_0_" + std::to_string(k)))
            SetLabel(*row, 0, true, k);
    }
}

template <Variant V>
void BoardCore<V>::SetLabel(Control& component, int i, bool flag, int j)
{
    errors_.guard("Error in SetLabel", [&] {
        // Always uses the margin cell, side / (N + 1), whatever the layout.
        const double cell = std::min(controlWidth(), controlHeight()) / static_cast<double>(FBoardSize + 1);
        const double d = cell / 3;
        RectF bounds = component.bounds();
        // i = 0 places a row label at the left edge beside row j, and j = 0 places a column label
        // at the top. Each label is two thirds of a cell wide and high: with a cell of 30, row 4
        // gets top 110 and bottom 130, centred on the line at 120.
        if (i == 0) {
            bounds.left = -2;
            bounds.top = static_cast<float>(cell * j - d);
        } else if (j == 0) {
            bounds.left = static_cast<float>(cell * i - d);
            bounds.top = -2;
        }
        bounds.right = bounds.left + static_cast<float>(cell - d);
        bounds.bottom = bounds.top + static_cast<float>(cell - d);
        component.setBounds(bounds);
        // flag picks the row number as the text; otherwise the text is the column text of i.
        if (Control* text = component.findStyleResource("showText"))
            text->setText(flag ? std::to_string(j) : records::CorNumToStr(i));
    });
}

// ---- host buttons ----

template <Variant V>
void BoardCore<V>::adopt(Button& button)
{
    // When the host button goes away, every board pointer to it is set to null and it is removed
    // from hookedButtons_, so later calls see no button instead of the one that is gone.
    controls_.adoptHostButton(button, [this, gone = &button] {
        if (selfIndicator == gone)
            selfIndicator = nullptr;
        if (selfActiveIndicator == gone)
            selfActiveIndicator = nullptr;
        if constexpr (kProblem)
            if (this->selfActiveIndicator1 == gone)
                this->selfActiveIndicator1 = nullptr;
        std::erase(hookedButtons_, gone);
    });
}

template <Variant V>
void BoardCore<V>::bindCursorHooks(Button& button, bool clickOnly)
{
    // onClick plays at the cursor: IndicatorClick on problems, ClickAtCursor on play. With
    // clickOnly, the press and release hooks for modifier clicks are left as they were.
    if constexpr (kProblem)
        button.onClick = [this] { IndicatorClick(); };
    else
        button.onClick = [this] { ClickAtCursor(); };
    if (!clickOnly) {
        button.onMouseUp = [this](platform::gui::MouseButton b, platform::gui::ShiftStates s, platform::gui::PointF p) {
            IndicatorMouseUp(b, s, p);
        };
        button.onMouseDown = [this](platform::gui::MouseButton b, platform::gui::ShiftStates s, platform::gui::PointF p) {
            IndicatorMouseDown(b, s, p);
        };
    }
    // A button is listed only once, however often it is bound.
    if (std::find(hookedButtons_.begin(), hookedButtons_.end(), &button) == hookedButtons_.end())
        hookedButtons_.push_back(&button);
}

template <Variant V>
void BoardCore<V>::SetIndicator(Button* theIndi, int i, int j)
{
    errors_.guard("Error in SetIndicator", [&] {
        selfIndicator = theIndi;
        if (!theIndi)
            return;
        adopt(*theIndi);
        // A host button that already has a click handler keeps it.
        if (!theIndi->onClick)
            bindCursorHooks(*theIndi, false);
        // Once CurX and CurY are both set, the last picked point is used; -1 in either means none
        // yet, and then i, j are used.
        const int x = CurX != -1 && CurY != -1 ? CurX : i;
        const int y = CurX != -1 && CurY != -1 ? CurY : j;
        const BoardGeometry g = boardGeometry();
        const double cell = g.cell;
        // The problem board centres a square two thirds of a cell wide on a margin point, and
        // without a margin sets it at the cell's top-left corner. The play board offsets it by
        // half a cell instead.
        if constexpr (kProblem) {
            if (g.layout == GridLayout::Margin)
                theIndi->setBounds(square(cell * x - cell / 3, cell * y - cell / 3, cell / 1.5));
            else
                theIndi->setBounds(square(cell * (x - 1), cell * (y - 1), cell / 1.5));
        } else {
            theIndi->setBounds(square(cell * x - cell / 2, cell * y - cell / 2, cell / 1.5));
        }
        indicatorCount = 1;
    });
}

template <Variant V>
void BoardCore<V>::SetIndicator_EX(Button* theIndi, int i, int j)
    requires(V == Variant::Problem)
{
    // Unlike SetIndicator, this uses the margin cell and the given point whatever the layout, and
    // binds only the click.
    selfIndicator = theIndi;
    if (!theIndi)
        return;
    adopt(*theIndi);
    if (!theIndi->onClick)
        bindCursorHooks(*theIndi, true);
    const double cell = std::min(controlWidth(), controlHeight()) / static_cast<double>(FBoardSize + 1);
    theIndi->setBounds(square(cell * i - cell / 3, cell * j - cell / 3, cell / 1.5));
    indicatorCount = 1;
}

template <Variant V>
void BoardCore<V>::SetActiveIndicator(Button* theIndi, int i, int j)
{
    errors_.guard("Error in SetActiveIndicator", [&] {
        selfActiveIndicator = theIndi;
        if (!theIndi)
            return;
        adopt(*theIndi);
        // The marker sits on a stone; clicks on that point belong to the board.
        theIndi->setHitTest(false);
        // During play the marker goes to the last move, otherwise to the given point. It stays
        // hidden until SetCurrentActive shows it.
        const int x = isPlaying ? LastStepX : i;
        const int y = isPlaying ? LastStepY : j;
        const BoardGeometry g = boardGeometry();
        const double cell = g.cell;
        if (g.layout == GridLayout::Margin)
            theIndi->setBounds(square(cell * x - cell / 2, cell * y - cell / 2, cell / 3));
        else
            theIndi->setBounds(square(cell * (x - 1), cell * (y - 1), cell / 3));
        theIndi->setVisible(false);
    });
}

template <Variant V>
void BoardCore<V>::SetActiveIndicator1(Button* theIndi, int i, int j)
    requires(V == Variant::Problem)
{
    if constexpr (kProblem) {
        errors_.guard("Error in SetActiveIndicator", [&] {
            this->selfActiveIndicator1 = theIndi;
            if (!theIndi)
                return;
            adopt(*theIndi);
            theIndi->setHitTest(false);
            const BoardGeometry g = boardGeometry();
            const double cell = g.cell;
            // The square is two thirds of a cell wide, centred across the point, with its top 8/21
            // of a cell above the point. Without a margin the same offsets apply from the corner
            // of the point's cell.
            if (g.layout == GridLayout::Margin)
                theIndi->setBounds(RectF::fromSize(static_cast<float>(cell * i - cell / 3),
                                                   static_cast<float>(cell * j - 8 * cell / 21),
                                                   static_cast<float>(2 * cell / 3), static_cast<float>(2 * cell / 3)));
            else
                theIndi->setBounds(RectF::fromSize(static_cast<float>(cell * (i - 1) - cell / 3),
                                                   static_cast<float>(cell * (j - 1) - 8 * cell / 21),
                                                   static_cast<float>(2 * cell / 3), static_cast<float>(2 * cell / 3)));
            theIndi->setVisible(false);
        });
    }
}

template <Variant V>
void BoardCore<V>::SetCurrentActive()
{
    errors_.guard("Error in SetCurrentActive", [&] {
        const Node* node = pu ? pu->GetCurrentStep() : nullptr;
        Button* marker = selfActiveIndicator;
        // With no current node, both markers are hidden.
        if (!node) {
            if (marker)
                marker->setVisible(false);
            if constexpr (kProblem)
                if (this->selfActiveIndicator1)
                    this->selfActiveIndicator1->setVisible(false);
            return;
        }
        // A view without a last-move marker has nothing to place.
        if (!marker)
            return;
        // During play the last move's point is marked; otherwise the node's point is marked.
        const int x = isPlaying ? LastStepX : node->x;
        const int y = isPlaying ? LastStepY : node->y;
        const BoardGeometry g = boardGeometry();
        // A pass or a marker move has no point to mark.
        if (!g.onBoard(x, y)) {
            marker->setVisible(false);
            return;
        }
        const double cell = g.cell;
        double left = 0;
        double top = 0;
        if constexpr (kProblem) {
            if (g.layout == GridLayout::Margin) {
                left = cell * x - cell / 3;
                top = cell * y - 8 * cell / 21;
            } else {
                // Without a margin, adding half a cell moves the offset from the cell's corner to
                // its centre, matching the margin case.
                left = cell * (x - 1) - cell / 3 + cell / 2;
                top = cell * (y - 1) - 8 * cell / 21 + cell / 2;
            }
        } else {
            // The play marker's corner sits half a cell up and to the left of the point.
            left = cell * x - cell / 2;
            top = cell * y - cell / 2;
        }
        // The marker is a third of a cell wide. It is shown and raised above the other controls
        // before its final visibility is set from isshowIndicator.
        marker->setBounds(square(left, top, cell / 3));
        marker->setVisible(true);
        marker->bringToFront();
        marker->setVisible(isshowIndicator);
    });
}

template <Variant V>
void BoardCore<V>::ShowIndicator(bool ins)
{
    // SetCurrentActive reads this flag to decide whether the last-move marker is visible.
    isshowIndicator = ins;
    SelfDraw();
}

// Explicit instantiations for both variants; the two Problem-only members are instantiated for
// Problem alone.
#define AMBER_BOARD_MARKERS(V)                                         \
    template void BoardCore<V>::createCoordinateLabels();              \
    template void BoardCore<V>::layoutCoordinateLabels();              \
    template void BoardCore<V>::SetLabel(Control&, int, bool, int);    \
    template void BoardCore<V>::adopt(Button&);                        \
    template void BoardCore<V>::bindCursorHooks(Button&, bool);        \
    template void BoardCore<V>::SetIndicator(Button*, int, int);       \
    template void BoardCore<V>::SetActiveIndicator(Button*, int, int); \
    template void BoardCore<V>::SetCurrentActive();                    \
    template void BoardCore<V>::ShowIndicator(bool);

AMBER_BOARD_MARKERS(Variant::Problem)
AMBER_BOARD_MARKERS(Variant::Play)
template void BoardCore<Variant::Problem>::SetIndicator_EX(Button*, int, int);
template void BoardCore<Variant::Problem>::SetActiveIndicator1(Button*, int, int);

}  // namespace boardview
