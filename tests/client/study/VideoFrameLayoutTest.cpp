#include "client/study/VideoFrameLayout.h"

#include <gtest/gtest.h>

namespace {

using client::study::layoutVideoFrame;

TEST(VideoFrameLayout, ScalesFromTheDesignSize)
{
    struct Case {
        QSizeF size;
        bool barBelow;
        QRectF controlBar, pause, progress, forward, play, exitTip, badge;
    };
    const Case cases[] = {
        {{795, 544}, false, {0, 486, 795, 58}, {40, 8, 40, 41}, {104, 32, 417, 9}, {688, 22, 30, 22},
         {329.5, 204.5, 136, 135}, {253, 426, 289, 50}, {508, 440, 287, 102}},
        {{1590, 1088}, true, {0, 1088, 1590, 116}, {80, 16, 80, 82}, {208, 64, 834, 18}, {1376, 44, 60, 44},
         {659, 409, 272, 270}, {506, 862, 578, 100}, {1016, 880, 574, 204}},
    };
    for (const Case& c : cases) {
        const auto l = layoutVideoFrame(c.size, c.barBelow);
        EXPECT_EQ(l.controlBar, c.controlBar);
        EXPECT_EQ(l.pauseButton, c.pause);
        EXPECT_EQ(l.progressBar, c.progress);
        EXPECT_EQ(l.forwardButton, c.forward);
        EXPECT_EQ(l.playMark, c.play);
        EXPECT_EQ(l.exitTip, c.exitTip);
        EXPECT_EQ(l.badge, c.badge);
    }
}

}  // namespace
