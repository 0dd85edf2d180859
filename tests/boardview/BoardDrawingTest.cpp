/*
 * Checks the board painters against a recording canvas that logs each draw call, so every test
 * reads the call kinds, rectangles, points, colours and opacities back from the log. The Board
 * fixture holds a 400-pixel, 19-line geometry with margin, which gives a cell of 20, so point (c,
 * r) lands at pixel (20c, 20r). It answers stone lookups from a map and returns 0 for empty
 * points. The background, marks, move numbers, curve helpers and saved drawings are each tested on
 * their own, and parameterized suites cover mark colours and mark codes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <map>

#include "boardview/BoardDrawing.h"
#include "tests/support/RecordingCanvas.h"

namespace {

using boardview::BoardGeometry;
using boardview::GridLayout;
using platform::gui::PathData;
using platform::gui::PointF;
using platform::gui::RectF;
using platform::gui::TextAlign;
using records::TRealPoint;
using testsupport::DrawCommand;
using testsupport::DrawLog;
using testsupport::RecordingCanvas;
using Kind = DrawCommand::Kind;

// Colours are ARGB, with alpha in the top byte. The tests compare them with the stroke and fill
// colours the painters chose.
constexpr boardview::Argb kBlue = 0xFF0000FF;
constexpr boardview::Argb kWhite = 0xFFFFFFFF;
constexpr boardview::Argb kBlack = 0xFF000000;
constexpr boardview::Argb kRed = 0xFFFF0000;

// A 19-line board with coordinates, cell 20, and stones given as (column, row) from 1.
struct Board {
    BoardGeometry geometry = BoardGeometry::of(400, 400, 19, GridLayout::Margin);
    // Keys are (column, row) counted from 1. The value is the stone code, 1 or 2, and an absent
    // key means the point is empty.
    std::map<std::pair<int, int>, int> stones;
    // Builds the lookup the painters call for each point. It captures this, so the Board must
    // outlive every use of the returned function.
    boardview::StoneAt stoneAt() const
    {
        return [this](int column, int row) {
            auto it = stones.find({column, row});
            return it == stones.end() ? 0 : it->second;
        };
    }
};

TEST(Background, GridStarPointsAndCoordinates)
{
    DrawLog log;
    RecordingCanvas canvas(log, nullptr);
    platform::gui::Bitmap wood(8, 8);
    // The smaller side, 600, over 20 gives a cell of 30, so the 19 lines run from 30 to 30 + 18 *
    // 30 = 570.
    const BoardGeometry g = BoardGeometry::of(800, 600, 19, GridLayout::Margin);
    boardview::paintBackground(canvas, wood, 800, 600, g, true);

    // The wood bitmap is tiled in exactly one fill over the whole 800 by 600 area.
    const auto fills = testsupport::commandsOf(log, Kind::FillRect);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].fill.kind, platform::gui::FillKind::Bitmap);
    EXPECT_EQ(fills[0].fill.bitmap, &wood);
    EXPECT_EQ(fills[0].rect, (RectF{0, 0, 800, 600}));

    const auto lines = testsupport::commandsOf(log, Kind::DrawLine);
    // The 19 horizontal lines come first and the 19 vertical ones follow, so index 19 is the first
    // vertical line, running down from (30, 30).
    ASSERT_EQ(lines.size(), 38u);
    EXPECT_EQ(lines[0].from, (PointF{30, 30}));
    EXPECT_EQ(lines[0].to, (PointF{570, 30}));
    EXPECT_EQ(lines[19].from, (PointF{30, 30}));
    EXPECT_EQ(lines[19].to, (PointF{30, 570}));
    EXPECT_EQ(lines[0].stroke.colour, kBlack);
    EXPECT_EQ(lines[0].stroke.thickness, 1);

    const auto discs = testsupport::commandsOf(log, Kind::FillEllipse);
    // Star point (4, 4) sits at 4 * 30 = 120, and a radius of 30 / 6 = 5 gives the box from 115 to
    // 125.
    ASSERT_EQ(discs.size(), 9u);
    EXPECT_EQ(discs[0].rect, (RectF{115, 115, 125, 125}));  // (4, 4), radius cell / 6
    EXPECT_EQ(discs[0].fill.colour, kBlack);

    const auto texts = testsupport::commandsOf(log, Kind::FillText);
    // The labels alternate between a column letter and a row number, 19 of each, so index 16 is
    // the ninth letter and index 1 is the first number.
    ASSERT_EQ(texts.size(), 38u);
    // Column letters skip I: the ninth column is J. Rows count from the top.
    EXPECT_EQ(texts[16].text, "J");
    // The ninth column sits at x = 270, and its label box starts 5 pixels to the left of it.
    EXPECT_EQ(texts[16].rect.left, 9 * 30 - 5);
    EXPECT_EQ(texts[16].rect.top, 0);
    EXPECT_EQ(texts[16].vertical, TextAlign::Leading);
    EXPECT_EQ(texts[1].text, "1");
    EXPECT_EQ(texts[1].rect.left, 2);
    EXPECT_EQ(texts[1].rect.top, 30 - 5);
    EXPECT_EQ(texts[1].vertical, TextAlign::Center);
    EXPECT_FLOAT_EQ(texts[1].font.size, 10);
    // Boxes at least as large as the text needs.
    EXPECT_GE(texts[1].rect.width(), canvas.TextWidth("99"));
}

TEST(Background, WithoutCoordinatesTheGridStartsHalfACellIn)
{
    DrawLog log;
    RecordingCanvas canvas(log, nullptr);
    platform::gui::Bitmap wood(8, 8);
    // 450 pixels over 9 lines gives a cell of 50, so the first line is at 25 and the last at 25 +
    // 8 * 50 = 425.
    boardview::paintBackground(canvas, wood, 450, 450, BoardGeometry::of(450, 450, 9, GridLayout::NoMargin), false);
    const auto lines = testsupport::commandsOf(log, Kind::DrawLine);
    ASSERT_EQ(lines.size(), 18u);
    EXPECT_EQ(lines[0].from, (PointF{25, 25}));
    EXPECT_EQ(lines[8].to, (PointF{425, 425}));
    EXPECT_TRUE(testsupport::textsOf(log).empty());
    // A 9-line board gets 5 star points rather than 9.
    EXPECT_EQ(testsupport::commandsOf(log, Kind::FillEllipse).size(), 5u);
}

// One triangle case: the stone code at point D D (0 for none), and the colour that both the fill
// and the outline must take.
struct MarkColourCase {
    int stone;
    boardview::Argb colour;
};

// Lets gtest name the case by its stone code in failure messages.
void PrintTo(const MarkColourCase& c, std::ostream* out)
{
    *out << "stone " << c.stone;
}

class TriangleMark : public ::testing::TestWithParam<MarkColourCase> {};

TEST_P(TriangleMark, TakesItsColourFromTheStoneBelow)
{
    Board board;
    // Stone code 0 leaves the map without an entry, rather than storing a zero.
    if (GetParam().stone)
        board.stones[{4, 4}] = GetParam().stone;
    DrawLog log;
    RecordingCanvas canvas(log, nullptr);
    // "1DD" is code 1 at column D, row D, which is point (4, 4) at pixel (80, 80). The mark uses
    // font size 20 and no backdrop.
    boardview::drawMarks(canvas, board.geometry, "1DD", board.stoneAt(), {20, false});
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].kind, Kind::FillPath);
    EXPECT_EQ(log[1].kind, Kind::DrawPath);
    EXPECT_EQ(log[0].fill.colour, GetParam().colour);
    EXPECT_EQ(log[1].stroke.colour, GetParam().colour);
    EXPECT_FLOAT_EQ(log[0].opacity, 0.8f);
    // Apex above the point (80, 80), base a quarter cell below it; the outline stays open.
    const auto& e = log[1].path.elements();
    // There are three elements and no close: a move to the apex, then two line-tos to the base
    // corners, 5 pixels (a quarter of 20) on either side.
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].points[0], (PointF{80, 75}));
    EXPECT_EQ(e[1].points[0], (PointF{75, 85}));
    EXPECT_EQ(e[2].points[0], (PointF{85, 85}));
    // After drawing, the canvas stroke is back to black at 1 pixel, so later painters do not
    // inherit the mark's pen.
    EXPECT_EQ(canvas.stroke.colour, kBlack);
    EXPECT_EQ(canvas.stroke.thickness, 1);
}

// An empty point gives blue, stone 1 gives white and stone 2 gives black.
INSTANTIATE_TEST_SUITE_P(Marks, TriangleMark,
                         ::testing::Values(MarkColourCase{0, kBlue}, MarkColourCase{1, kWhite}, MarkColourCase{2, kBlack}),
                         [](const auto& info) { return "Stone" + std::to_string(info.param.stone); });

// A mark string, and the exact sequence of draw-call kinds it must produce, in order.
struct MarkCase {
    const char* marks;
    std::vector<Kind> drawn;
};

void PrintTo(const MarkCase& c, std::ostream* out)
{
    *out << '"' << c.marks << '"';
}

class MarkShapes : public ::testing::TestWithParam<MarkCase> {};

TEST_P(MarkShapes, DrawByCode)
{
    Board board;
    DrawLog log;
    RecordingCanvas canvas(log, nullptr);
    // No stones are placed, so every mark here is drawn on an empty point.
    boardview::drawMarks(canvas, board.geometry, GetParam().marks, board.stoneAt(), {20, false});
    std::vector<Kind> drawn;
    for (const auto& c : log)
        drawn.push_back(c.kind);
    EXPECT_EQ(drawn, GetParam().drawn) << GetParam().marks;
}

// Marks are read three characters at a time: a code, a column letter and a row letter. With spaces
// at both ends, both items of the last case are still found.
INSTANTIATE_TEST_SUITE_P(
    Marks, MarkShapes,
    ::testing::Values(MarkCase{"0DD", {Kind::FillEllipse}},
                      // A trailing part shorter than an item is ignored.
                      MarkCase{"0DDxy", {Kind::FillEllipse}}, MarkCase{"2DD", {Kind::DrawLine, Kind::DrawLine}},
                      MarkCase{"3DD", {Kind::DrawLine, Kind::DrawLine}}, MarkCase{"4DD", {Kind::FillRect}},
                      MarkCase{"cDD", {Kind::FillText}},
                      // Unknown codes and points off the board draw nothing.
                      MarkCase{"5DD", {}}, MarkCase{"ADD", {}}, MarkCase{"0DZ", {}}, MarkCase{"0DW", {}},
                      MarkCase{"  4AA0TT  ", {Kind::FillRect, Kind::FillEllipse}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(Marks, CrossesAreTwoPixelsThickDiagonalsCrossTheCorners)
{
    Board board;
    board.stones[{4, 4}] = 2;
    DrawLog log;
    RecordingCanvas canvas(log, nullptr);
    // The cross on stone 2 is black, like the triangle. Its diagonals run from corner to corner of
    // the 10-pixel square around (80, 80).
    boardview::drawMarks(canvas, board.geometry, "3DD", board.stoneAt(), {20, false});
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].stroke.thickness, 2);
    EXPECT_EQ(log[0].stroke.colour, kBlack);
    EXPECT_EQ(log[0].from, (PointF{75, 75}));
    EXPECT_EQ(log[0].to, (PointF{85, 85}));
    EXPECT_EQ(log[1].from, (PointF{75, 85}));
    EXPECT_EQ(log[1].to, (PointF{85, 75}));
}

TEST(Marks, LettersSitAtTheBottomOfTheCell)
{
    Board board;
    for (bool backdrop : {false, true}) {
        DrawLog log;
        RecordingCanvas canvas(log, nullptr);
        // The font size comes from the first field of the last argument and the backdrop flag from
        // the second. The text box stays one cell whichever size is used.
        boardview::drawMarks(canvas, board.geometry, "aQC", board.stoneAt(), {backdrop ? 15.0f : 20.0f, backdrop});
        const auto texts = testsupport::commandsOf(log, Kind::FillText);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].text, "a");
        EXPECT_EQ(texts[0].rect, (RectF{310, 50, 330, 70}));
        EXPECT_EQ(texts[0].font.family, "Times New Roman");
        EXPECT_TRUE(texts[0].font.bold);
        EXPECT_FLOAT_EQ(texts[0].font.size, backdrop ? 15 : 20);
        EXPECT_EQ(texts[0].horizontal, TextAlign::Center);
        EXPECT_EQ(texts[0].vertical, TextAlign::Trailing);
        EXPECT_EQ(texts[0].fill.colour, kBlue);
        EXPECT_FLOAT_EQ(texts[0].opacity, 0.8f);
        const auto squares = testsupport::commandsOf(log, Kind::FillRect);
        // The backdrop adds one white square under the letter at opacity 0.2. Without the
        // backdrop, no rect is filled.
        ASSERT_EQ(squares.size(), backdrop ? 1u : 0u);
        if (backdrop) {
            EXPECT_EQ(squares[0].fill.colour, kWhite);
            EXPECT_FLOAT_EQ(squares[0].opacity, 0.2f);
        }
    }
}

TEST(MoveNumbers, SizeAndColourByNumberAndStone)
{
    Board board;
    board.stones[{1, 1}] = 1;
    board.stones[{2, 1}] = 1;
    board.stones[{3, 1}] = 2;
    board.stones[{4, 1}] = 1;
    // numbers is indexed [row - 1][column - 1], so numbers[0][2] belongs to the stone at (3, 1).
    records::TSqureInt numbers(19, records::TSingleIntLine(19, 0));
    numbers[0][0] = 109;  // shows 100
    numbers[0][1] = 18;   // shows 9
    numbers[0][2] = 60;   // shows 51
    numbers[0][3] = 9;    // below CountStart: nothing
    numbers[0][4] = 30;   // no stone: nothing
    // The size is picked by digit count: one digit uses sizes[0] = 16, two digits 14, and three
    // digits 12.
    boardview::NumberLook look;
    look.boxCells = 0.9f;
    look.sizes[0] = 16;
    look.sizes[1] = 14;
    look.sizes[2] = 12;
    look.onBlack = 0xFFFF3333;
    look.onWhite = kBlack;
    look.family = "Tahoma";
    look.bold = true;
    DrawLog log;
    RecordingCanvas canvas(log, nullptr);
    // CountStart 9 is subtracted from each number. 109 shows as 100 and 18 as 9, while 9 leaves 0,
    // which draws nothing.
    boardview::drawMoveNumbers(canvas, board.geometry, numbers, board.stoneAt(), 9, look);
    const auto texts = testsupport::commandsOf(log, Kind::FillText);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].text, "100");
    EXPECT_FLOAT_EQ(texts[0].font.size, 12);
    // A stone with code 1 takes onBlack, and a stone with code 2 takes onWhite.
    EXPECT_EQ(texts[0].fill.colour, 0xFFFF3333u);
    EXPECT_EQ(texts[0].font.family, "Tahoma");
    // boxCells 0.9 of a 20-pixel cell gives an 18-pixel box centred on (20, 20), so it spans 11 to
    // 29.
    EXPECT_EQ(texts[0].rect, (RectF{11, 11, 29, 29}));
    EXPECT_EQ(texts[1].text, "9");
    EXPECT_FLOAT_EQ(texts[1].font.size, 16);
    EXPECT_EQ(texts[2].text, "51");
    EXPECT_FLOAT_EQ(texts[2].font.size, 14);
    EXPECT_EQ(texts[2].fill.colour, kBlack);
    for (const auto& t : texts) {
        EXPECT_EQ(t.horizontal, TextAlign::Center);
        EXPECT_EQ(t.vertical, TextAlign::Center);
        EXPECT_FLOAT_EQ(t.opacity, 1);
    }
}

TEST(Curves, ControlPointsOfAStraightRunLieOnIt)
{
    // The last argument scales the result. Four points on a straight line from 0 to 3 put both
    // control points at x = 1.5.
    const auto [first, second] = boardview::CurveControlPoints({0, 0}, {1, 0}, {2, 0}, {3, 0}, 1);
    EXPECT_FLOAT_EQ(first.x, 1.5f);
    EXPECT_FLOAT_EQ(first.y, 0);
    EXPECT_FLOAT_EQ(second.x, 1.5f);
    EXPECT_FLOAT_EQ(second.y, 0);
    // Repeated points stay finite.
    const auto [a, b] = boardview::CurveControlPoints({1, 1}, {1, 1}, {1, 1}, {1, 1}, 10);
    EXPECT_TRUE(std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(b.x) && std::isfinite(b.y));
    // With every point at (1, 1) and a scale of 10, x comes out as 1 * 10.
    EXPECT_FLOAT_EQ(a.x, 10);
    EXPECT_FLOAT_EQ(boardview::PointDistance({0, 0}, {3, 4}), 5);
}

TEST(Curves, FreeHandFigureByNumberOfPoints)
{
    using Op = PathData::Op;
    // Point counts with the path ops expected. One point gives an empty path; the first pair
    // becomes a line, later pairs become curves, and the final pair is a separate line. A lone
    // last point adds nothing.
    const std::vector<std::pair<int, std::vector<Op>>> cases = {
        {1, {}},
        {2, {Op::MoveTo, Op::LineTo}},
        {3, {Op::MoveTo, Op::LineTo}},
        {4, {Op::MoveTo, Op::LineTo, Op::MoveTo, Op::LineTo}},
        {5, {Op::MoveTo, Op::LineTo, Op::CurveTo}},
        {6, {Op::MoveTo, Op::LineTo, Op::CurveTo, Op::MoveTo, Op::LineTo}},
        {8, {Op::MoveTo, Op::LineTo, Op::CurveTo, Op::CurveTo, Op::MoveTo, Op::LineTo}},
    };
    for (const auto& [count, ops] : cases) {
        std::vector<TRealPoint> points;
        for (int i = 0; i < count; ++i)
            points.push_back({0.1f * static_cast<float>(i), 0.05f * static_cast<float>(i % 2)});
        // Points are fractions of the board, and 100 scales them to pixels, so 0.3 becomes 30.
        const PathData path = boardview::freeHandPath(points, 100);
        std::vector<Op> got;
        for (const auto& e : path.elements())
            got.push_back(e.op);
        EXPECT_EQ(got, ops) << count << " points";
    }
    // Six points: a line 0-1, a curve to 3, and the last segment 4-5 on its own.
    std::vector<TRealPoint> six = {{0, 0}, {0.1f, 0}, {0.2f, 0}, {0.3f, 0}, {0.4f, 0}, {0.5f, 0}};
    const PathData sixPath = boardview::freeHandPath(six, 100);
    const auto& e = sixPath.elements();
    EXPECT_FLOAT_EQ(e[2].points[2].x, 30);
    EXPECT_FLOAT_EQ(e[3].points[0].x, 40);
    EXPECT_FLOAT_EQ(e[4].points[0].x, 50);
}

TEST(Drawings, PairsInTheBaseColourTheSelectedOneRed)
{
    // Points are fractions of the board, and the size of 200 passed below turns 0.3 into 60.
    std::vector<records::TDrawPoint> drawings = {
        {records::TDrawingType::tdLine, {{0.1f, 0.1f}, {0.2f, 0.2f}, {0.3f, 0.3f}, {0.4f, 0.4f}, {0.9f, 0.9f}}},
        {records::TDrawingType::tdCircle, {{0.5f, 0.5f}, {0.4f, 0.6f}}},
        {records::TDrawingType::tdRectangle, {{0.1f, 0.5f}, {0.2f, 0.6f}}},
        {records::TDrawingType::tdFree, {{0.1f, 0.1f}, {0.2f, 0.1f}, {0.3f, 0.2f}}},
        {records::TDrawingType::tdFree, {{0.1f, 0.1f}}},
    };
    DrawLog log;
    RecordingCanvas canvas(log, nullptr);
    // {0, 2} selects drawing 0 at point 2, the second pair of the line drawing, which alone turns
    // red. The fifth point has no partner, so the log holds 2 + 1 + 1 + 1 commands, and the
    // one-point free stroke adds none.
    boardview::drawDrawings(canvas, drawings, {0, 2}, kBlack, 200);
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0].kind, Kind::DrawLine);
    EXPECT_EQ(log[0].stroke.colour, kBlack);
    EXPECT_EQ(log[1].stroke.colour, kRed);
    EXPECT_NEAR(log[1].from.x, 60, 1e-3);
    EXPECT_NEAR(log[1].from.y, 60, 1e-3);
    // The ellipse is bounded by its two points, (0.5, 0.5) and (0.4, 0.6), times 200. That gives
    // left 80, top 100, right 100 and bottom 120.
    EXPECT_EQ(log[2].kind, Kind::DrawEllipse);
    EXPECT_NEAR(log[2].rect.left, 80, 1e-3);
    EXPECT_NEAR(log[2].rect.top, 100, 1e-3);
    EXPECT_NEAR(log[2].rect.right, 100, 1e-3);
    EXPECT_NEAR(log[2].rect.bottom, 120, 1e-3);
    EXPECT_EQ(log[3].kind, Kind::DrawRect);
    EXPECT_EQ(log[4].kind, Kind::DrawPath);
    for (const auto& c : log) {
        EXPECT_FLOAT_EQ(c.opacity, 0.8f);
        EXPECT_EQ(c.stroke.thickness, 1);
    }

    // A whole drawing selected; a selection that does not fit counts as none.
    log.clear();
    // Point index -1 selects all of drawing 3, the three-point free stroke, which is log[4].
    boardview::drawDrawings(canvas, drawings, {3, -1}, kBlue, 200);
    EXPECT_EQ(log[0].stroke.colour, kBlue);
    EXPECT_EQ(log[4].stroke.colour, kRed);
    log.clear();
    // There is no drawing 9, so nothing is drawn red.
    boardview::drawDrawings(canvas, drawings, {9, -1}, kBlue, 200);
    for (const auto& c : log)
        EXPECT_EQ(c.stroke.colour, kBlue);
}

}  // namespace
