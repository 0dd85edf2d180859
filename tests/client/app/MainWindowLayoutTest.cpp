#include <gtest/gtest.h>

#include "client/app/MainWindowLayout.h"

using namespace client::mainlayout;

TEST(MainWindowLayout, PanelsAndFontsFollowTheWindowFromItsDesignSize)
{
    struct Case {
        QSizeF area;
        QSizeF panel;
        double waitingFont;
        double downloadFont;
    };
    const Case cases[] = {
        {{960, 720}, {431, 58}, 18, 16},
        {{1920, 1080}, {862, 87}, 36, 32},
        {{480, 720}, {215.5, 58}, 9, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area.width());
        EXPECT_EQ(panelSize(c.area), c.panel);
        EXPECT_DOUBLE_EQ(waitingFontSize(c.area.width()), c.waitingFont);
        EXPECT_DOUBLE_EQ(downloadFontSize(c.area.width()), c.downloadFont);
    }
    EXPECT_EQ(waitingPanelRect({1920, 1080}), QRectF(529, 496.5, 862, 87));
    // Centred across, a quarter of the height down.
    EXPECT_EQ(downloadPanelRect({1920, 1080}), QRectF(529, 270, 862, 87));
}

TEST(MainWindowLayout, LoopingPercentageRunsUpToTheMaximumAndStartsAgain)
{
    int shown = 0;
    std::vector<int> seen;
    for (int tick = 0; tick < 102; ++tick) {
        shown = nextProgressValue(shown, 100);
        seen.push_back(shown);
    }
    EXPECT_EQ(seen.front(), 1);
    EXPECT_EQ(seen[99], 100);
    EXPECT_EQ(seen[100], 0);
    EXPECT_EQ(seen[101], 1);
}

TEST(MainWindowLayout, ProgramFolderAlwaysEndsInASeparator)
{
    EXPECT_EQ(basePathOf("/x/y"), "/x/y/");
    EXPECT_EQ(basePathOf("/x/y/"), "/x/y/");
    EXPECT_EQ(basePathOf("C:\\amber\\"), "C:\\amber\\");
}
