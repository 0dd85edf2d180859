// The redraw: stones, the counting overlay, marks, move numbers, variation letters and teaching drawings
// composed over the background into the one board picture that the widget shows.

#include <algorithm>
#include <stdexcept>
#include <string>

#include "boardview/BoardCore.h"
#include "boardview/BoardCoreHelpers.h"
#include "boardview/BoardDrawing.h"
#include "records/Coordinates.h"
#include "records/MoveText.h"

namespace boardview {

namespace {

// "Tahoma", which the problem board asks for, is not installed here and falls back to DejaVu Sans Bold,
// whose wide figures write three-digit numbers over their stones' edges; the condensed cut of the same
// face is the one installed that reads alike and fits.
constexpr const char* kNumberFace = "DejaVu Sans Condensed";

}  // namespace

using platform::gui::Bitmap;
using platform::gui::Canvas;
using platform::gui::Control;
using platform::gui::RectF;
using platform::gui::roundToInt;
using records::TAliasBoardType;

// In Margin layout, a point's centre lies at cell × (index + 1) and the stone spans half a cell on
// either side. For example, cell 30 and column 2 span 75 to 105. The problem board rounds the
// edges half-to-even, while the play board keeps fractions. The other layout places cells from 0,
// so column 2 spans 60 to 90.
template <Variant V>
RectF BoardCore<V>::stoneRect(int row, int column) const
{
    const BoardGeometry g = boardGeometry();
    const double cell = g.cell;
    if (g.layout == GridLayout::Margin) {
        const double left = cell * (column + 1) - cell / 2;
        const double top = cell * (row + 1) - cell / 2;
        if constexpr (kProblem)
            return RectF{static_cast<float>(platform::gui::roundHalfEven(left)),
                         static_cast<float>(platform::gui::roundHalfEven(top)),
                         static_cast<float>(platform::gui::roundHalfEven(left + cell)),
                         static_cast<float>(platform::gui::roundHalfEven(top + cell))};
        return RectF{static_cast<float>(left), static_cast<float>(top), static_cast<float>(left + cell),
                     static_cast<float>(top + cell)};
    }
    return RectF{static_cast<float>(platform::gui::roundHalfEven(column * cell)),
                 static_cast<float>(platform::gui::roundHalfEven(row * cell)),
                 static_cast<float>(platform::gui::roundHalfEven((column + 1) * cell)),
                 static_cast<float>(platform::gui::roundHalfEven((row + 1) * cell))};
}

template <Variant V>
void BoardCore<V>::drawStone(Canvas& canvas, int stone, const RectF& rect)
{
    // Value 1 takes the black picture and every other value the white one. The whole bitmap is
    // scaled into rect at full opacity.
    const Bitmap* picture = stone == 1 ? BlackStoneBuffer : WhiteStoneBuffer;
    if (!picture)
        throw std::logic_error("no stone picture");
    canvas.DrawBitmap(*picture, {0, 0, static_cast<float>(picture->width()), static_cast<float>(picture->height())},
                      rect, 1);
}

// Each code the model writes gets a fixed drawing. 10 and 20 get only a black or white mark. 70,
// 80 and 90 first draw a black stone, then mark it black, white or red, and 130, 140 and 150 do
// the same over a white stone. Any other code draws nothing. Each mark is a half-cell square
// around the point at 0.8 opacity, so a 30-pixel cell gives a 15-pixel square.
template <Variant V>
void BoardCore<V>::drawAreas(Canvas& canvas)
{
    const BoardGeometry g = boardGeometry();
    const double cell = g.cell;
    // The member grid is reset for the current size before the model fills it and is emptied again
    // at the end. The two area totals are not used here.
    tmpSqure = emptyGrid(FBoardSize);
    int blackArea = 0;
    int whiteArea = 0;
    selfBoard->OutAreaBoard(tmpSqure, blackArea, whiteArea);
    for (int row = 0; row < FBoardSize; ++row)
        for (int column = 0; column < FBoardSize; ++column) {
            const int value = tmpSqure[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
            Argb mark = 0;
            switch (value) {
            case 10:
                mark = colours::kBlack;
                break;
            case 20:
                mark = colours::kWhite;
                break;
            case 70:
            case 80:
            case 90:
                drawStone(canvas, 1, stoneRect(row, column));
                mark = value == 70 ? colours::kBlack : value == 80 ? colours::kWhite : colours::kRed;
                break;
            case 130:
            case 140:
            case 150:
                drawStone(canvas, 2, stoneRect(row, column));
                mark = value == 130 ? colours::kBlack : value == 140 ? colours::kWhite : colours::kRed;
                break;
            default:
                continue;
            }
            // g.point takes 1-based indices, hence the + 1.
            const double px = g.point(column + 1);
            const double py = g.point(row + 1);
            canvas.fill = {platform::gui::FillKind::Solid, mark, nullptr};
            canvas.FillRect(RectF{static_cast<float>(px - cell / 4), static_cast<float>(py - cell / 4),
                                  static_cast<float>(px + cell / 4), static_cast<float>(py + cell / 4)},
                            0.8f);
        }
    tmpSqure.clear();
}

// Everything is painted in order over the background, so each later layer covers the earlier ones:
// stones, counting areas, frame overlays, marks and drawings, and move numbers last. The method
// returns what the guard reports, and SetCurrentActive runs whether or not drawing succeeded.
template <Variant V>
bool BoardCore<V>::SelfDraw(const FrameImage* frame)
{
    const bool drawn = errors_.guard("Error in TvgWQBoard.SelfDraw", [&] {
        const int width = roundToInt(controlWidth());
        const int height = roundToInt(controlHeight());
        // The buffer follows the control's rounded size. For example, 400.4 × 399.6 gives 400 ×
        // 400.
        if (!BackDrawBuffer)
            BackDrawBuffer = std::make_unique<Bitmap>(width, height);
        else if (BackDrawBuffer->width() != width || BackDrawBuffer->height() != height)
            BackDrawBuffer->setSize(width, height);
        // The background is rebuilt only when its key differs from the one last painted.
        if (paintedBackground_ != backgroundKey())
            InitBoard();

        auto canvas = beginScene(*BackDrawBuffer);
        canvas->clear();
        canvas->DrawBitmap(*qipanBmp, {0, 0, static_cast<float>(qipanBmp->width()), static_cast<float>(qipanBmp->height())},
                           {0, 0, controlWidth(), controlHeight()}, 1);

        for (int row = 0; row < FBoardSize; ++row)
            for (int column = 0; column < FBoardSize; ++column) {
                // The model is indexed column first.
                const int stone = selfBoard->stoneAt(column, row);
                if (stone == 1 || stone == 2)
                    drawStone(*canvas, stone, stoneRect(row, column));
            }

        // The play board shows the areas all through counting; either board shows them while
        // DrawOutArea asks for them.
        if (OutArea || (!kProblem && FBoardType == TAliasBoardType::taBTCalc))
            drawAreas(*canvas);

        // Frame overlays go on before marks, so the marks stay on top of them.
        if (frame) {
            DrawOutDSImage(*canvas, frame->tool);
            DrawOutPointsToImage(*canvas, frame->drawings);
            DrawOutGraphImage(*canvas, frame->marks);
        }

        if (pu) {
            // The problem board also raises and repaints its graph and drawing layers over the
            // picture. The play board draws its variation letters, marks and node drawings into
            // the picture only.
            if constexpr (kProblem) {
                if (isPlaying) {
                    DrawPlayingGraph(*canvas);
                    for (BoardLayer layer : {BoardLayer::Graph, BoardLayer::Drawing}) {
                        controls_.layer(layer).bringToFront();
                        controls_.layer(layer).repaint();
                    }
                } else {
                    DrawGraph(*canvas, pu->GetCurrentGraph());
                    Control& graphLayer = controls_.layer(BoardLayer::Graph);
                    graphLayer.bringToFront();
                    graphLayer.setVisible(true);
                    graphLayer.repaint();
                    DrawNodeDrawings(*canvas);
                    controls_.layer(BoardLayer::Drawing).bringToFront();
                    controls_.layer(BoardLayer::Drawing).repaint();
                }
            } else {
                if (isPlaying) {
                    DrawPlayingGraph(*canvas);
                } else {
                    DrawVariationLetters(*canvas);
                    DrawGraph(*canvas, pu->GetCurrentGraph());
                    DrawNodeDrawings(*canvas);
                }
            }
            if (!isPlaying && NowIsDrawing && DrawingType != records::TDrawingType::tdNothing)
                DrawPendingDrawing(*canvas);
        }

        // With counting off, the numeric board is emptied, so numbers come back only once they are
        // written again.
        if (FWriteCount)
            DrawMoveNumbers(*canvas);
        else if (NewNumericBoard)
            NewNumericBoard->Clear();
        // Releases the scene before repaintBoard, so the repaint shows the finished picture.
        canvas.reset();
        controls_.repaintBoard();
    });
    SetCurrentActive();
    return drawn;
}

template <Variant V>
MarkLook BoardCore<V>::markLook() const
{
    MarkLook look;
    // Problem letters are one cell high. Play letters are 30 at a width of 800, so a 400-wide
    // board gives 15, and only the play board puts a backdrop behind them.
    look.letterSize = kProblem ? static_cast<float>(boardGeometry().cell) : controlWidth() / 800 * 30;
    look.letterBackdrop = !kProblem;
    return look;
}

template <Variant V>
void BoardCore<V>::DrawGraph(Canvas& canvas, const std::string& marks)
{
    errors_.guard("Error in DrawGraph", [&] {
        const BoardGeometry g = boardGeometry();
        const double cell = g.cell;
        if constexpr (kProblem) {
            // The chosen-point labels from the previous draw are destroyed and rebuilt from
            // CurrentChosePoint, read as two-character coordinate pairs. An odd trailing character
            // is ignored, and off-board pairs are skipped.
            for (Control* label : this->AllChosenPoint) {
                label->setVisible(false);
                controls_.destroyControl(*label);
            }
            this->AllChosenPoint.clear();
            const std::string& chosen = this->CurrentChosePoint;
            for (std::size_t i = 0; i + 2 <= chosen.size(); i += 2) {
                const int x = records::CorStrToNum(chosen[i]);
                const int y = records::CorStrToNum(chosen[i + 1]);
                if (!g.onBoard(x, y))
                    continue;
                Control& label = controls_.createLabel(BoardLayer::Graph, "chosenLayout");
                // The coordinates are 1-based. In Margin layout, with a 30 cell, x = 3 puts the
                // label at 75 to 105. In the other layout it is at 60 to 90.
                label.setBounds(g.layout == GridLayout::Margin ? square(cell * x - cell / 2, cell * y - cell / 2, cell)
                                                                : square(cell * (x - 1), cell * (y - 1), cell));
                label.setVisible(true);
                this->AllChosenPoint.push_back(&label);
            }
        }
        // The marks callback is given 1-based points and shifts them to the model's 0-based ones.
        drawMarks(canvas, g, marks, [this](int column, int row) { return selfBoard->stoneAt(column - 1, row - 1); },
                  markLook());
    });
}

template <Variant V>
void BoardCore<V>::DrawPlayingGraph(Canvas& canvas)
{
    // The trimmed text of currentGs is drawn as the marks.
    DrawGraph(canvas, std::string(records::trimText(currentGs)));
}

template <Variant V>
void BoardCore<V>::DrawMoveNumbers(Canvas& canvas)
{
    if (!FWriteCount || !NewNumericBoard)
        return;
    const BoardGeometry g = boardGeometry();
    NumberLook look;
    if constexpr (kProblem) {
        const auto cell = static_cast<float>(g.cell);
        look.boxCells = 0.9f;
        look.sizes[0] = 0.8f * cell;
        look.sizes[1] = 0.7f * cell;
        look.sizes[2] = 0.6f * cell;
        look.onBlack = 0xFFFF3333;
        look.onWhite = colours::kBlack;
        look.family = kNumberFace;
        look.bold = true;
    } else {
        // Play numbers scale with the width and inversely with the size. For example, 800 wide at
        // size 19 gives sizes 22, 20 and 18. A width of 400 halves them, and size 9 multiplies
        // them by about 2.11.
        const float scale = controlWidth() / 800 * (19.0f / static_cast<float>(FBoardSize));
        look.boxCells = 0.7f;
        look.sizes[0] = scale * 22;
        look.sizes[1] = scale * 20;
        look.sizes[2] = scale * 18;
        look.onBlack = colours::kWhite;
        look.onWhite = colours::kBlack;
        // The canvas would hand on the face of the last letter mark: numbers keep the board's own.
        look.family = platform::gui::kDefaultFontFamily;
        look.bold = false;
    }
    // A number runs over its stone's edge into its neighbour's: the widest keeps a tenth of a cell free
    // on either side.
    look.fitCells = 0.8f;
    // The face's figures are measured once for the board, not at every redraw.
    const std::string face = look.family + (look.bold ? "/bold" : "");
    if (numberFace_ != face) {
        canvas.font.family = look.family;
        canvas.font.bold = look.bold;
        numberFigureEm_ = widestFigureEm(canvas);
        numberFace_ = face;
    }
    look.figureEm = numberFigureEm_;
    drawMoveNumbers(canvas, g, NewNumericBoard->Board,
                    [this](int column, int row) { return selfBoard->stoneAt(column - 1, row - 1); }, CountStart, look);
}

template <Variant V>
void BoardCore<V>::DrawNodeDrawings(Canvas& canvas)
{
    if (!pu)
        return;
    // The current step's drawings are shown in black. Before the first step, the record's opening
    // drawings are shown in blue.
    if (const Node* node = pu->GetCurrentStep())
        drawDrawings(canvas, node->DrawingData, node->DrawingSelected(), colours::kBlack, controlWidth());
    else
        drawDrawings(canvas, pu->InitDrawing(), pu->InitStep()->DrawingSelected(), colours::kBlue, controlWidth());
}

template <Variant V>
void BoardCore<V>::DrawVariationLetters(Canvas& canvas)
{
    // Rebuilt each time as two-character points, one for every letter written, so a variation head
    // on an already lettered point gets no second letter.
    CurrentWritedStr.clear();
    const Node* node = pu ? pu->GetCurrentStep() : nullptr;
    if (!node || !node->SubSteps() || !node->SubSteps()->CurrentSub())
        return;
    const BoardGeometry g = boardGeometry();
    const auto lettered = [&](const std::string& point) {
        for (std::size_t i = 0; i + 2 <= CurrentWritedStr.size(); i += 2)
            if (CurrentWritedStr.compare(i, 2, point) == 0)
                return true;
        return false;
    };
    // Passes and markers of a variation are not board points: they get no letter.
    const auto write = [&](const Node& move, char letter) {
        if (!g.onBoard(move.x, move.y))
            return false;
        canvas.fill = {platform::gui::FillKind::Solid, colours::kBlue, nullptr};
        canvas.font.family = "Times New Roman";
        canvas.font.bold = true;
        canvas.font.size = controlWidth() / 800 * 30;
        // The letter is centred across the cell and set to its bottom edge.
        canvas.FillText(cellBox(g, move.x, move.y), std::string(1, letter), false, 1,
                        platform::gui::TextAlign::Center, platform::gui::TextAlign::Trailing);
        CurrentWritedStr += records::CorNumToStr(move.x) + records::CorNumToStr(move.y);
        return true;
    };
    int letter = 0;
    // The next move's letter is 'A'. Side lines then start at 'B' even when that move was a pass
    // and got no letter.
    if (const Node* next = node->nextNode()) {
        write(*next, 'A');
        letter = 1;
    }
    // Letters stop at 'Z'. A head that is off the board takes no letter, and the next head gets it
    // instead.
    for (const auto* line = node->SubSteps()->leftmost(); line && letter < 26; line = line->Right()) {
        const Node* head = line->HeadNode();
        if (!head || lettered(records::CorNumToStr(head->x) + records::CorNumToStr(head->y)))
            continue;
        if (write(*head, static_cast<char>('A' + letter)))
            ++letter;
    }
}

template <Variant V>
void BoardCore<V>::DrawPendingDrawing(Canvas& canvas)
{
    canvas.stroke = {colours::kBlue, 1};
    canvas.fill = {platform::gui::FillKind::Solid, colours::kBlue, nullptr};
    const float width = controlWidth();
    // Pointer positions are kept as fractions of the control width, and both axes scale by width.
    // For example, (0.5, 0.25) at width 400 gives (200, 100).
    const auto place = [width](records::TRealPoint p) {
        return platform::gui::PointF{static_cast<float>(platform::gui::roundHalfEven(p.x * width)),
                                     static_cast<float>(platform::gui::roundHalfEven(p.y * width))};
    };
    const platform::gui::PointF a = place(MouseDownPos);
    const platform::gui::PointF b = place(MouseRealPos);
    // The circle and the rectangle fill the box between the press point and the pointer, whichever
    // way the drag goes.
    const RectF between{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    switch (DrawingType) {
    case records::TDrawingType::tdLine:
        canvas.DrawLine(a, b, 0.8f);
        break;
    case records::TDrawingType::tdCircle:
        canvas.DrawEllipse(between, 0.8f);
        break;
    case records::TDrawingType::tdRectangle:
        canvas.DrawRect(between, 0.8f);
        break;
    case records::TDrawingType::tdFree:
        if (!FSegment.empty())
            canvas.DrawPath(freeHandPath(FSegment, width, true), 0.8f);
        break;
    case records::TDrawingType::tdNothing:
        break;
    }
}

template <Variant V>
void BoardCore<V>::ApplyStoneStyle(char style)
{
    // Every stone on the model has its control restyled. Style '1' picks the base lookup, and any
    // other style picks the lookup with a trailing "1". Black controls are looked up among owned
    // controls and white ones among child controls.
    for (int row = 0; row < FBoardSize; ++row)
        for (int column = 0; column < FBoardSize; ++column) {
            const std::string place = std::to_string(row) + "_" + std::to_string(column);
            const int stone = selfBoard->stoneAt(column, row);
            if (stone == 1) {
                if (Control* control = controls_.findOwnedControl("blackstone_" + place))
                    control->setStyleLookup(style == '1' ? "blackstone" : "blackstone1");
            } else if (stone == 2) {
                if (Control* control = controls_.findChildControl("whitestone_" + place))
                    control->setStyleLookup(style == '1' ? "whitestone" : "whitestone1");
            }
        }
}

// Explicit instantiations emit these drawing bodies for both variants.
#define AMBER_BOARD_REDRAW(V)                                           \
    template RectF BoardCore<V>::stoneRect(int, int) const;             \
    template void BoardCore<V>::drawStone(Canvas&, int, const RectF&);  \
    template void BoardCore<V>::drawAreas(Canvas&);                     \
    template bool BoardCore<V>::SelfDraw(const FrameImage*);            \
    template MarkLook BoardCore<V>::markLook() const;                   \
    template void BoardCore<V>::DrawGraph(Canvas&, const std::string&); \
    template void BoardCore<V>::DrawPlayingGraph(Canvas&);              \
    template void BoardCore<V>::DrawMoveNumbers(Canvas&);               \
    template void BoardCore<V>::DrawNodeDrawings(Canvas&);              \
    template void BoardCore<V>::DrawVariationLetters(Canvas&);          \
    template void BoardCore<V>::DrawPendingDrawing(Canvas&);            \
    template void BoardCore<V>::ApplyStoneStyle(char);

AMBER_BOARD_REDRAW(Variant::Problem)
AMBER_BOARD_REDRAW(Variant::Play)

}  // namespace boardview
