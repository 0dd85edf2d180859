// The practice screen's arithmetic: control places, the zoom onto a problem's stones, the comment's
// shrinking, and the sizes of the choice panel, the hand panel and the feedback picture.
#include <gtest/gtest.h>

#include "client/study/PracticeLayout.h"

namespace {

using namespace client::practice;

TEST(PracticeLayout, AtDesignSizeEveryControlTakesItsDesignRectangle)
{
    const FramePlaces p = framePlaces({1100, 817});
    EXPECT_EQ(p.board, QRectF(48, 148, 615, 615));
    EXPECT_EQ(p.title, QRectF(720, 168, 281, 80));
    EXPECT_EQ(p.comment, QRectF(760, 240, 217, 105));
    EXPECT_EQ(p.again, QRectF(770, 528, 99, 120));
    EXPECT_EQ(p.back, QRectF(916, 661, 99, 120));
    EXPECT_EQ(p.counter, QRectF(976, 266, 81, 33));
    EXPECT_EQ(p.mascot, QRectF(960, 32, 133, 183));
    // The title's text stops short of the mascot, which reaches down beside the title line.
    EXPECT_EQ(p.titleText, QRectF(0, 0, 227, 80));
    EXPECT_DOUBLE_EQ(p.commentFontSize, 26);
    EXPECT_DOUBLE_EQ(p.counterFontSize, 24);

    // At twice the width and the same height, widths double and the feedback layer stays square.
    const FramePlaces wide = framePlaces({2200, 817});
    EXPECT_EQ(wide.board, QRectF(96, 148, 1230, 615));
    EXPECT_EQ(wide.feedback, QRectF(976, 80, 600, 600));
    EXPECT_DOUBLE_EQ(wide.titleFontSize, 26);
}

TEST(PracticeLayout, TheStudyLayerScalesByTheNarrowerSide)
{
    EXPECT_EQ(studyLayerRect({1000, 800}), QRectF(50, 50, 900, 700));   // 1000/800 <= 9/7: by width
    EXPECT_EQ(studyLayerRect({2000, 750}), QRectF(550, 25, 900, 700));   // wider: by height
    EXPECT_EQ(studyLayerRect({0, 0}), QRectF());
}

struct ZoomCase {
    const char* name;
    QRectF area;
    int boardSize;
    records::BoundingBox stones;
    QRectF board;
    QPointF areaAt;
};

class Zoom : public ::testing::TestWithParam<ZoomCase> {};

TEST_P(Zoom, PlacesTheBoardAndTheArea)
{
    const ZoomCase& c = GetParam();
    const BoardZoom zoom = zoomToStones(c.area, c.area.topLeft(), c.boardSize, c.stones);
    EXPECT_EQ(zoom.board, c.board);
    EXPECT_EQ(zoom.areaAt, c.areaAt);
}

INSTANTIATE_TEST_SUITE_P(
    PracticeLayout, Zoom,
    ::testing::Values(
        // A 9-line board fills the centred square whatever its stones.
        ZoomCase{"nine", {48, 148, 600, 500}, 9, {1, 1, 2, 2}, {50, 0, 500, 500}, {48, 148}},
        // Columns 3..7, rows 2..6 widen to 0..10 by 0..9: ten lines across, the corner at the corner.
        ZoomCase{"corner", {0, 0, 600, 600}, 19, {3, 2, 7, 6}, {0, 0, 1200, 1200}, {0, 0}},
        // Away from the edges: 5..13 by 6..12 widen to 2..16 by 3..15, fourteen lines across.
        ZoomCase{"middle", {0, 0, 700, 700}, 19, {5, 6, 13, 12}, {-100, -150, 1000, 1000}, {0, 0}},
        // Columns from 16 on reach the right edge, which then stays at the area's right edge.
        ZoomCase{"right edge", {0, 0, 650, 650}, 19, {14, 3, 17, 10}, {-350, 0, 1000, 1000}, {0, 0}},
        // Spanning 19 lines or more one way: the whole board.
        ZoomCase{"whole", {0, 0, 600, 600}, 19, {2, 8, 18, 10}, {0, 0, 600, 600}, {0, 0}},
        // No moves read: the whole board, not the top-left corner.
        ZoomCase{"empty", {0, 0, 600, 600}, 19, {}, {0, 0, 600, 600}, {0, 0}},
        // A tall area moves down by half the difference.
        ZoomCase{"tall", {10, 20, 400, 600}, 19, {3, 2, 7, 6}, {0, 0, 800, 800}, {10, 120}},
        // A wide area with the box on the right moves right by half the difference.
        ZoomCase{"wide right", {10, 20, 600, 400}, 19, {14, 8, 17, 12}, {-400, -200, 800, 800}, {110, 20}}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            if (ch == ' ')
                ch = '_';
        return name;
    });

TEST(PracticeLayout, ALongCommentShrinksToAboutThreeLines)
{
    EXPECT_DOUBLE_EQ(contentFontSize(26, 600, 200), 26);    // exactly three lines
    EXPECT_DOUBLE_EQ(contentFontSize(26, 1200, 200), 13);   // twice three lines: half the size
    EXPECT_DOUBLE_EQ(contentFontSize(26, 601, 200), 26 * 600 / 601.0);
    EXPECT_DOUBLE_EQ(contentFontSize(26, 1200, 0), 26);     // before the first layout
}

TEST(PracticeLayout, ChoicePanelHandPanelAndFeedbackPicture)
{
    const ChoicePanelPlace choice = choicePanelPlace({650, 1500});
    EXPECT_DOUBLE_EQ(choice.scale, 1);
    EXPECT_EQ(choice.panel, QRectF(85.5, 0, 479, 304));
    EXPECT_DOUBLE_EQ(choice.optionFontSize, 25);
    const QRectF option2 = choiceOptionRect(2, 1);
    const QRectF mark = choiceMarkRect(option2, 1);
    EXPECT_EQ(mark.center(), option2.center());

    const HandPanelPlace hand = handPanelPlace({770, 528, 99, 120}, {916, 528, 99, 120}, 817);
    EXPECT_EQ(hand.panel, QRectF(770, 648, 245, 245 * 163 / 374.0));
    EXPECT_DOUBLE_EQ(hand.startY, 817);
    const HandPanelParts parts = handPanelParts({374, 163});
    EXPECT_EQ(parts.previous, QRectF(32, 32, 99, 120));
    EXPECT_EQ(parts.next, QRectF(256, 32, 99, 120));
    // The close button overhangs the panel's top right corner.
    EXPECT_EQ(parts.close, QRectF(352, -16, 51, 49));
    EXPECT_EQ(parts.outline, QRectF(0, -16, 403, 179));
    const HandPanelParts half = handPanelParts({187, 81.5});
    EXPECT_EQ(half.close, QRectF(176, -8, 25.5, 24.5));

    EXPECT_EQ(feedbackPictureRect({300, 300}, {200, 100}), QRectF(30, 90, 240, 120));
    // Too tall for four fifths of the width: the layer's height decides.
    EXPECT_EQ(feedbackPictureRect({300, 300}, {100, 400}), QRectF(112.5, 0, 75, 300));
    EXPECT_EQ(feedbackPictureRect({300, 300}, {0, 0}), QRectF());
}

}  // namespace
