// Pointer and tap input of the board: the point under the pointer, the move cursor that follows it,
// the presses and releases that run the editing tools (letter and shape marks, drawings, setup stones),
// the deletion of marks and the click lock.

#include <cmath>
#include <string>
#include <string_view>

#include "boardview/BoardCore.h"
#include "boardview/BoardDrawing.h"
#include "records/MoveText.h"

namespace boardview {

using platform::gui::Button;
using platform::gui::MouseButton;
using platform::gui::PointF;
using platform::gui::ShiftStates;
using records::TDrawingType;

// Sets CurX and CurY only when both axes pick a line, so a miss leaves the last point in place and
// returns false.
template <Variant V>
bool BoardCore<V>::pickPoint(float X, float Y)
{
    const BoardGeometry g = boardGeometry();
    const int column = g.lineAt(X);
    const int row = g.lineAt(Y);
    if (column == 0 || row == 0)
        return false;
    CurX = column;
    CurY = row;
    return true;
}

// Reads MousePos back as a point: CorStrToNum decodes the first character as the column, and the
// one or two characters after it must be decimal digits forming the row. column is written even
// when the result is false.
template <Variant V>
bool BoardCore<V>::mousePoint(int& column, int& row) const
{
    if (MousePos.size() < 2 || MousePos.size() > 3)
        return false;
    column = records::CorStrToNum(MousePos[0]);
    row = 0;
    for (char c : std::string_view(MousePos).substr(1)) {
        if (c < '0' || c > '9')
            return false;
        row = row * 10 + (c - '0');
    }
    return column >= 1 && row >= 1 && column <= FBoardSize && row <= FBoardSize;
}

// Places the cursor as a square two thirds of a cell wide, centred on the point; with a cell of 30
// and a point at 90 it spans 80 to 100.
template <Variant V>
void BoardCore<V>::placeCursor(Button& cursor, int column, int row)
{
    const BoardGeometry g = boardGeometry();
    const double d = g.cell;
    cursor.setBounds(platform::gui::RectF::fromSize(static_cast<float>(g.point(column) - d / 3),
                                                    static_cast<float>(g.point(row) - d / 3),
                                                    static_cast<float>(d / 1.5), static_cast<float>(d / 1.5)));
}

template <Variant V>
void BoardCore<V>::MouseMove(ShiftStates, float X, float Y)
{
    errors_.guard("Error in MouseMove", [&] {
        Button* cursor = selfIndicator;
        if (!cursor)
            return;
        // Visibility is reset from NowShowMoveIndicator before the point is picked, so a position
        // off the board leaves the cursor where it was, with that visibility.
        cursor->setVisible(NowShowMoveIndicator);
        if (!pickPoint(X, Y))
            return;
        const int column = CurX;
        const int row = CurY;
        const Node* node = pu ? pu->GetCurrentStep() : nullptr;
        const bool stone = selfBoard->stoneAt(column - 1, row - 1) != 0;
        if constexpr (kProblem) {
            // On a choose-the-points move every point can be chosen, stones included.
            if (node && !records::trimText(node->chosenPointStr).empty())
                cursor->setVisible(true);
            else if (stone)
                cursor->setVisible(false);
        } else {
            // On the play board the cursor also hides over a point for which the current node's
            // CheckInGraph reports true.
            if (stone || (node && node->CheckInGraph(records::CorNumToStr(column) + records::CorNumToStr(row))))
                cursor->setVisible(false);
        }
        placeCursor(*cursor, column, row);

        const float width = controlWidth();
        // While a drawing tool is active and the left button is held, positions are stored as
        // fractions of the control width on both axes. For example, X = 150 on a width of 300
        // gives 0.5.
        if (DrawingType != TDrawingType::tdNothing && MouseIsDown && width > 0) {
            MouseRealPos = {X / width, Y / width};
            if (DrawingType == TDrawingType::tdFree) {
                // Samples closer than 10 pixels to the last one kept add nothing to the stroke.
                bool near = false;
                if (!FSegment.empty()) {
                    const records::TRealPoint last = FSegment.back();
                    near = PointDistance({platform::gui::roundToInt(X), platform::gui::roundToInt(Y)},
                                         {platform::gui::roundToInt(last.x * width),
                                          platform::gui::roundToInt(last.y * width)}) < 10;
                }
                if (near)
                    rememberPos = {X, Y};
                else
                    FSegment.push_back({X / width, Y / width});
            }
            // Drawing returns before MousePos is updated, so MousePos keeps the point from before
            // the stroke.
            SelfDraw();
            return;
        }
        // MouseDown ignores its own coordinates and takes the press position from rememberPos.
        rememberPos = {X, Y};
        const BoardGeometry g = boardGeometry();
        // Uses windowAt rather than lineAt, so a halfway position still names a point. MousePos is
        // empty when either axis falls outside the board.
        const int k = g.windowAt(X);
        const int l = g.windowAt(Y);
        MousePos = k != 0 && l != 0 ? records::CorNumToStr(k) + std::to_string(l) : std::string();
    });
}

// Only a left press counts, and only while clicks are unlocked. The press point comes from the
// last MouseMove and is normalised like the drawing samples.
template <Variant V>
void BoardCore<V>::MouseDown(MouseButton Button, ShiftStates, float, float)
{
    if (!CanClick || Button != MouseButton::Left)
        return;
    MouseIsDown = true;
    const float width = controlWidth();
    if (width > 0)
        MouseDownPos = {rememberPos.x / width, rememberPos.y / width};
}

template <Variant V>
void BoardCore<V>::MouseUp(MouseButton Button, ShiftStates Shift, float X, float Y)
{
    if (!CanClick)
        return;
    // Any other button deletes a mark under the pointer through the host, and only when
    // CheckIfHasGraph finds one.
    if (Button != MouseButton::Left) {
        const std::string point = CheckIfHasGraph();
        if (!point.empty())
            send("deletegraph " + point);
        return;
    }
    // Cleared before the replayed moves so that they skip the drawing branch and refresh MousePos
    // and rememberPos.
    MouseIsDown = false;
    // Twice, so that the cursor, CurX, CurY and MousePos describe the release point.
    MouseMove(Shift, X - 1, Y - 1);
    MouseMove(Shift, X, Y);
    // The tool flags are checked in this order, so drawing takes precedence over letter marks, and
    // letter marks over shapes.
    if (NowIsDrawing) {
        // 11 to 14: line, circle, rectangle, free hand.
        if (DrawingType != TDrawingType::tdNothing)
            MouseClick(static_cast<std::uint8_t>(10 + static_cast<int>(DrawingType)));
        send("changed");
    } else if (addGraphAlpha) {
        MouseClick(4);
        send("changed");
    } else if (addgraphShape) {
        if (CurrentShape != TShapeClick::tSNothing)
            MouseClick(static_cast<std::uint8_t>(4 + static_cast<int>(CurrentShape)));
        send("changed");
    } else {
        // A plain click plays only when MouseMove left the cursor visible, that is, when the point
        // passed its stone and mark checks.
        if (selfIndicator && selfIndicator->isVisible()) {
            if constexpr (kProblem)
                IndicatorClick();
            else
                ClickAtCursor();
        }
        if (FBoardType == records::TAliasBoardType::taBTCalc)
            countingClick(X, Y);
    }
}

template <Variant V>
void BoardCore<V>::countingClick(float X, float Y)
{
    if (!pickPoint(X, Y))
        return;
    const std::string point = records::CorNumToStr(CurX) + records::CorNumToStr(CurY);
    send((selfBoard->stoneAt(CurX - 1, CurY - 1) != 0 ? "STONE " : "UNDOR ") + point);
}

template <Variant V>
bool BoardCore<V>::DoGesture(PointF location)
{
    bool handled = false;
    errors_.guard("Error in DoGesture", [&] {
        if (!pickPoint(location.x, location.y))
            return;
        handled = true;
        if (FBoardType == records::TAliasBoardType::taBTCalc)
            return;
        Button* cursor = selfIndicator;
        if (!cursor)
            return;
        // The button is moved without its click; the student taps the button itself to play.
        cursor->onClick = nullptr;
        placeCursor(*cursor, CurX, CurY);
        bindCursorHooks(*cursor, false);
    });
    return handled;
}

// Applies a tool to the point named by MousePos. Methods 1 to 3 place setup stones, 4 a letter
// mark, 11 to 13 two-point drawings and 14 a free stroke; the other methods up to 14 place digit
// marks. A value outside 1 to 14 or an unreadable MousePos does nothing.
template <Variant V>
void BoardCore<V>::MouseClick(std::uint8_t method)
{
    if (!pu || method < 1 || method > 14)
        return;
    int column = 0;
    int row = 0;
    if (!mousePoint(column, row))
        return;
    Node* current = pu->GetCurrentStep();
    if (current) {
        // For methods 1 to 3, a node that CheckNode finds for this point is entered instead of
        // placing a stone, and the host is sent 1.
        Node* found = current->CheckNode(MousePos);
        if (found && method <= 3) {
            pu->SetCurrentStep(found);
            GotoStep(0);
            SelfDraw();
            send("1");
            return;
        }
    }
    const std::string point = records::CorNumToStr(column) + records::CorNumToStr(row);
    switch (method) {
    case 1:
    case 2:
    case 3:
        // Setup stones go only on an empty point of a node with no preNode. Method 3 takes the
        // node's colour; methods 1 and 2 pass the method itself as the colour.
        if (current && !current->preNode() && selfBoard->stoneAt(column - 1, row - 1) == 0)
            AddSetupStone(column - 1, row - 1, method == 3 ? current->GetColor() : method);
        return;
    case 4: {
        // The next letter follows the marks of the current node, or those of the initial step when
        // there is no current node.
        const std::string marks = current ? current->GraphStr : pu->InitStep()->GraphStr;
        pu->AddCurrentGraph(std::string(1, NextGraphLetter(marks)) + point);
        SelfDraw();
        return;
    }
    case 11:
    case 12:
    case 13: {
        const auto kind = static_cast<TDrawingType>(method - 10);
        pu->SetCurrentStepDrawMethod(kind);
        // The press point and the release point are stored as the shape's two ends.
        pu->SetCurrentStepDrawPoint(kind, MouseDownPos);
        pu->SetCurrentStepDrawPoint(kind, MouseRealPos);
        SelfDraw();
        return;
    }
    case 14:
        // A stroke of fewer points is kept, and the next stroke continues it.
        if (FSegment.size() < 4)
            return;
        FSegment.push_back(MouseRealPos);
        pu->SetCurrentStepDrawMethod(TDrawingType::tdFree);
        pu->SetCurrentStepDrawPoint(TDrawingType::tdFree, FSegment);
        FSegment.clear();
        SelfDraw();
        return;
    default:
        // From method 5 upward the mark character is a digit: method 5 gives '0' and method 7
        // gives '2', followed by the point text.
        pu->AddCurrentGraph(std::string(1, static_cast<char>('0' + method - 5)) + point);
        SelfDraw();
        return;
    }
}

// Scans the current marks as three-character records (kind, column, row). Returns the pointer's
// point text when a record lies on it, and empty otherwise or when MousePos names no point.
template <Variant V>
std::string BoardCore<V>::CheckIfHasGraph() const
{
    int column = 0;
    int row = 0;
    if (!pu || !mousePoint(column, row))
        return {};
    const std::string marks = pu->GetCurrentGraph();
    for (std::size_t i = 0; i + 3 <= marks.size(); i += 3)
        if (records::CorStrToNum(marks[i + 1]) == column && records::CorStrToNum(marks[i + 2]) == row)
            return records::CorNumToStr(column) + records::CorNumToStr(row);
    return {};
}

template <Variant V>
void BoardCore<V>::DeleteGraphOnCor(const std::string& inCor)
{
    // The lock is set before any check, so every call blocks clicks, even one that deletes
    // nothing. On the play board the timer lifts the lock.
    CanClick = false;
    if constexpr (!kProblem)
        this->selfTimer->setEnabled(true);
    const std::string_view point = records::trimText(inCor);
    if (point.empty() || !pu)
        return;
    Node* node = pu->GetCurrentStep();
    if (!node)
        return;
    if (point == "allgraph") {
        node->SetGraph_EX({});
        return;
    }
    if (point.size() != 2)
        return;
    const int column = records::CorStrToNum(point[0]);
    const int row = records::CorStrToNum(point[1]);
    std::string& marks = node->GraphStr;
    for (std::size_t i = 0; i + 3 <= marks.size(); i += 3) {
        // Only the first record on the point is removed. An unreadable column letter matches
        // nothing.
        if (column != 0 && records::CorStrToNum(marks[i + 1]) == column && records::CorStrToNum(marks[i + 2]) == row) {
            marks.erase(i, 3);
            return;
        }
    }
}

// Takes the first character of each three-character record after trimming and keeps the last
// lowercase letter found. It returns the letter after it: b gives c, z wraps to a, and no letter
// gives a.
template <Variant V>
char BoardCore<V>::NextGraphLetter(std::string_view marks)
{
    const std::string_view text = records::trimText(marks);
    char last = 0;
    for (std::size_t i = 0; i < text.size(); i += 3)
        if (text[i] >= 'a' && text[i] <= 'z')
            last = text[i];
    return last == 0 || last == 'z' ? 'a' : static_cast<char>(last + 1);
}

template <Variant V>
void BoardCore<V>::IndicatorMouseDown(MouseButton, ShiftStates Shift, PointF)
{
    using namespace platform::gui;
    NowShiftClicked = Shift == (ssShift | ssLeft) || Shift == (ssCtrl | ssLeft) || Shift == (ssShift | ssCtrl | ssLeft);
}

template <Variant V>
void BoardCore<V>::IndicatorMouseUp(MouseButton, ShiftStates Shift, PointF)
{
    using namespace platform::gui;
    std::uint8_t method = 0;
    // The modifiers must match exactly: Shift gives method 1, Ctrl 2 and both together 3. Anything
    // else, including a plain release, clears NowShiftClicked and does nothing.
    if (Shift == ssShift)
        method = 1;
    else if (Shift == ssCtrl)
        method = 2;
    else if (Shift == (ssShift | ssCtrl))
        method = 3;
    if (method == 0) {
        NowShiftClicked = false;
        return;
    }
    NowShiftClicked = true;
    // Setup stones are allowed only while the record has fewer than two steps; otherwise the host
    // is sent invalidxing.
    if (!pu || pu->GetTotalSteps() < 2)
        MouseClick(method);
    else
        send("invalidxing");
}

template <Variant V>
void BoardCore<V>::ClickLockTimer()
    requires(V == Variant::Play)
{
    // One tick ends the lock: a timer left running would undo every later lock the host sets.
    CanClick = true;
    this->selfTimer->setEnabled(false);
}

// Explicit instantiations let the member definitions stay in this file for both variants.
// ClickLockTimer is instantiated for Play only, matching its requires clause.
#define AMBER_BOARD_INPUT(V)                                                                   \
    template bool BoardCore<V>::pickPoint(float, float);                                       \
    template bool BoardCore<V>::mousePoint(int&, int&) const;                                  \
    template void BoardCore<V>::placeCursor(Button&, int, int);                                \
    template void BoardCore<V>::MouseMove(ShiftStates, float, float);                          \
    template void BoardCore<V>::MouseDown(MouseButton, ShiftStates, float, float);             \
    template void BoardCore<V>::MouseUp(MouseButton, ShiftStates, float, float);               \
    template void BoardCore<V>::countingClick(float, float);                                   \
    template bool BoardCore<V>::DoGesture(PointF);                                             \
    template void BoardCore<V>::MouseClick(std::uint8_t);                                      \
    template std::string BoardCore<V>::CheckIfHasGraph() const;                                \
    template void BoardCore<V>::DeleteGraphOnCor(const std::string&);                          \
    template char BoardCore<V>::NextGraphLetter(std::string_view);                             \
    template void BoardCore<V>::IndicatorMouseDown(MouseButton, ShiftStates, PointF);          \
    template void BoardCore<V>::IndicatorMouseUp(MouseButton, ShiftStates, PointF);

AMBER_BOARD_INPUT(Variant::Problem)
AMBER_BOARD_INPUT(Variant::Play)
template void BoardCore<Variant::Play>::ClickLockTimer();

}  // namespace boardview
