#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "client/browser/ChapterTileLayout.h"
#include "client/browser/TSingleChapter.h"
#include "client/services/CommonUtils.h"
#include "tests/support/EventPump.h"
#include "tests/support/QtApplication.h"

using namespace std::chrono_literals;
using client::ChapterTileLayout;
using client::TDownloadStatusEnum;
using client::TSingleChapter;
using client::TSingleChapterItem;
using platform::gui::Bitmap;
using testsupport::pumpFor;
using testsupport::pumpUntil;

namespace {

Bitmap filled(int width, int height, QColor colour)
{
    Bitmap bitmap(width, height);
    bitmap.image().fill(colour);
    return bitmap;
}

std::unique_ptr<TSingleChapterItem> chapterItem(const std::string& id)
{
    auto item = std::make_unique<TSingleChapterItem>(1);
    item->ChapterId = id;
    return item;
}

// A chapter list's page with one tile, as the list makes them: white texts, title 0.4, margins 0.2.
class TileTest : public ::testing::Test {
protected:
    TileTest()
    {
        page.resize(788, 565);
        tile = new TSingleChapter(&page, filled(258, 178, QColor(200, 0, 0)), 0xFFFFFFFF, 0xFFFFFFFF, 0.4f, 0.2f);
        tile->setGeometry(100, 100, 191, 140);
        tile->SetTitle("第 5 课");
        tile->SetContent("吃子的方法");
        tile->SetData(chapterItem("5"));
        tile->SetIsUsing(true);
        tile->OnSendOut = [this](client::TObject* sender, std::string& msg) {
            if (sender == tile)
                sent.push_back(msg + " tile");
            else if (auto* item = dynamic_cast<TSingleChapterItem*>(sender))
                sent.push_back(msg + " " + item->ChapterId);
            else
                sent.push_back(msg + " ?");
        };
        page.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&page));
    }

    // Delivered at once, without running the event loop, so a pending "open" cannot slip in between.
    void click() { QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center()); }

    QWidget page;
    TSingleChapter* tile = nullptr;
    std::vector<std::string> sent;
};

}  // namespace

TEST(ChapterTileLayout, PartsFollowTheTileSize)
{
    struct Case {
        float width, height, titleScale, offset;
        ChapterTileLayout expected;
    };
    const Case cases[] = {
        // The chapter list's tile at design size.
        {191, 140, 0.4f, 0.2f,
         {platform::gui::RectF::fromSize(0, 0, 191, 56), 25.2f, platform::gui::RectF::fromSize(38.2f, 56, 114.6f, 84),
          19.1f, platform::gui::RectF::fromSize(124.88462f, 22.038462f, 44.076923f, 44.076923f),
          platform::gui::RectF::fromSize(11.019231f, 0, 106.51923f, 56)}},
        // The design width itself, with a skin's title scale.
        {260, 200, 0.5f, 0.1f,
         {platform::gui::RectF::fromSize(0, 0, 260, 100), 37.5f, platform::gui::RectF::fromSize(26, 100, 208, 100), 26,
          platform::gui::RectF::fromSize(170, 30, 60, 60), platform::gui::RectF::fromSize(15, 0, 145, 100)}},
    };
    for (const Case& c : cases) {
        const auto got = ChapterTileLayout::compute(c.width, c.height, c.titleScale, c.offset);
        const auto near = [](const platform::gui::RectF& a, const platform::gui::RectF& b) {
            EXPECT_NEAR(a.left, b.left, 0.01);
            EXPECT_NEAR(a.top, b.top, 0.01);
            EXPECT_NEAR(a.width(), b.width(), 0.01);
            EXPECT_NEAR(a.height(), b.height(), 0.01);
        };
        near(got.title, c.expected.title);
        EXPECT_NEAR(got.titleFontSize, c.expected.titleFontSize, 0.01);
        near(got.content, c.expected.content);
        EXPECT_NEAR(got.contentFontSize, c.expected.contentFontSize, 0.01);
        near(got.badge, c.expected.badge);
        near(got.titleText, c.expected.titleText);
    }
}

TEST_F(TileTest, FirstClickSelectsAndZoomsThenEveryClickOpensAfterTheZoom)
{
    click();
    EXPECT_EQ(sent, std::vector<std::string>{"select tile"});  // "open" waits for the zoom to be seen
    EXPECT_TRUE(tile->IsSelected());
    ASSERT_TRUE(pumpUntil([this] { return sent.size() == 2; }, 1s));
    EXPECT_EQ(sent.back(), "open 5");
    pumpFor(150ms);
    EXPECT_EQ(tile->geometry(), QRect(80, 80, 231, 169));
    EXPECT_NEAR(tile->TileLayout().contentFontSize, 231 * 26 / 260.0, 0.01);

    // A selected tile only opens.
    sent.clear();
    click();
    ASSERT_TRUE(pumpUntil([this] { return !sent.empty(); }, 1s));
    pumpFor(150ms);
    EXPECT_EQ(sent, std::vector<std::string>{"open 5"});

    // Unselected with the zoom out; Recovery puts it back at once.
    tile->DisSelected();
    pumpFor(200ms);
    EXPECT_FALSE(tile->IsSelected());
    EXPECT_EQ(tile->geometry(), QRect(100, 100, 191, 140));
    click();
    pumpFor(150ms);
    tile->Recovery();
    EXPECT_FALSE(tile->IsSelected());
    EXPECT_EQ(tile->geometry(), QRect(100, 100, 191, 140));
}

TEST_F(TileTest, OneOpenPerClickAndNoneForATileEmptiedMeanwhile)
{
    // Two clicks in quick succession open once.
    click();
    click();
    pumpFor(250ms);
    EXPECT_EQ(sent, (std::vector<std::string>{"select tile", "open 5"}));

    // The page changes before the "open": the tile's old chapter is gone, and nothing is opened.
    sent.clear();
    tile->DisSelected();
    click();
    tile->ClearAll();
    pumpFor(250ms);
    EXPECT_EQ(sent, std::vector<std::string>{"select tile"});
    EXPECT_EQ(tile->Data(), nullptr);
    EXPECT_EQ(tile->geometry(), QRect(100, 100, 191, 140));
    EXPECT_FALSE(tile->IsUsing());
    EXPECT_FALSE(tile->IsSelected());

    // A hidden tile is emptied at once, so the owner can place it anew straight away.
    click();
    tile->hide();
    tile->ClearAll();
    EXPECT_EQ(tile->geometry(), QRect(100, 100, 191, 140));
    tile->setGeometry(300, 300, 191, 140);
    pumpFor(150ms);
    EXPECT_EQ(tile->geometry(), QRect(300, 300, 191, 140));
    tile->setGeometry(100, 100, 191, 140);
    tile->show();

    // Refilled with another chapter meanwhile: that one is not opened either.
    sent.clear();
    tile->SetData(chapterItem("6"));
    click();
    tile->SetData(chapterItem("7"));
    pumpFor(250ms);
    EXPECT_EQ(sent, std::vector<std::string>{"select tile"});
}

TEST_F(TileTest, DrawsBackgroundBadgeAndTexts)
{
    tile->SetDownloadStatus(TDownloadStatusEnum::deNone, nullptr);
    EXPECT_FALSE(tile->BadgeVisible());
    const Bitmap blue = filled(60, 60, QColor(0, 0, 255));
    tile->SetDownloadStatus(TDownloadStatusEnum::deUnDownload, &blue);
    EXPECT_TRUE(tile->BadgeVisible());
    tile->SetDownloadStatus(TDownloadStatusEnum::deNone, nullptr);  // leaves it as it was
    tile->SetDownloadStatus(TDownloadStatusEnum::deDownloaded, nullptr);  // no picture: the one shown stays

    QImage shot = tile->grab().toImage();
    const auto& layout = tile->TileLayout();
    const QPoint badgeCentre(static_cast<int>((layout.badge.left + layout.badge.right) / 2),
                             static_cast<int>((layout.badge.top + layout.badge.bottom) / 2));
    EXPECT_EQ(shot.pixelColor(badgeCentre), QColor(0, 0, 255));
    EXPECT_EQ(shot.pixelColor(3, 137), QColor(200, 0, 0));
    // The white texts: some white pixels in the title line and in the name's box.
    const auto whiteIn = [&shot](const platform::gui::RectF& box) {
        int white = 0;
        for (int y = static_cast<int>(box.top); y < static_cast<int>(box.bottom); ++y)
            for (int x = static_cast<int>(box.left); x < static_cast<int>(box.right); ++x)
                white += shot.pixelColor(x, y).lightness() > 240;
        return white;
    };
    EXPECT_GT(whiteIn(platform::gui::RectF::fromSize(0, 0, 120, layout.title.bottom)), 20);
    EXPECT_GT(whiteIn(layout.content), 20);

    // A skin's background and title scale.
    tile->ModifyBackground(nullptr, 0.5f);
    EXPECT_NEAR(tile->TileLayout().title.height(), 56, 0.01);
    const Bitmap green = filled(10, 10, QColor(0, 160, 0));
    tile->ModifyBackground(&green, 0.5f);
    EXPECT_NEAR(tile->TileLayout().title.height(), 70, 0.01);
    EXPECT_NEAR(tile->TileLayout().titleFontSize, 26.25, 0.01);
    shot = tile->grab().toImage();
    EXPECT_EQ(shot.pixelColor(3, 137), QColor(0, 160, 0));
}

// The badge reaches down into the title line: the title is written beside it, whole, at every size a
// tile takes in the list (design, zoomed by selection, a small window).
TEST_F(TileTest, TheTitleStaysClearOfTheBadge)
{
    struct Case {
        int width, height;
        const char* title;
    };
    const Case cases[] = {
        {191, 140, "第 201 课"},
        {231, 169, "第 201 课"},
        {140, 103, "第 201 课"},
        {191, 140, "第 12 课"},
        {191, 140, "第 1201 课"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.title) + " at " + std::to_string(c.width));
        tile->setGeometry(100, 100, c.width, c.height);
        tile->SetTitle(c.title);
        const QImage shot = tile->grab().toImage();
        const auto& layout = tile->TileLayout();
        // The title's ink: white on the red background, in the title line.
        int left = c.width, right = -1, top = c.height, bottom = -1;
        for (int y = 0; y < static_cast<int>(layout.title.bottom); ++y)
            for (int x = 0; x < c.width; ++x)
                if (shot.pixelColor(x, y).green() > 100) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        ASSERT_GE(right, 0);
        EXPECT_LT(right, layout.badge.left);
        EXPECT_GE(left, layout.titleText.left);
        // Still a title to read: at least half the line's font size high.
        EXPECT_GE(bottom - top, layout.titleFontSize / 2);
    }
}

TEST(ChapterTileArtwork, PicturesHaveTheSizesTheListExpects)
{
    const std::string folder = testsupport::assetFolder() + "browser/";
    const Bitmap tileBack = Bitmap::fromFile(folder + "chapter_tile.png");
    EXPECT_EQ(tileBack.width(), 258);
    EXPECT_EQ(tileBack.height(), 178);
    for (const char* badge : {"badge_undownloaded.png", "badge_downloaded.png"}) {
        const Bitmap picture = Bitmap::fromFile(folder + badge);
        EXPECT_EQ(picture.width(), 60) << badge;
        EXPECT_EQ(picture.height(), 60) << badge;
    }
}
