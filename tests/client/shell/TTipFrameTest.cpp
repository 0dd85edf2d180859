// The confirm panel: its layout arithmetic, and the panel under real clicks on its buttons.
#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QLabel>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "client/shell/HoverImage.h"
#include "client/shell/TTipFrame.h"
#include "client/shell/TipLayout.h"
#include "platform/gui/StyleBook.h"
#include "tests/support/QtApplication.h"

namespace {

using client::TTipFrame;
namespace tiplayout = client::tiplayout;

struct BoxCase {
    QSizeF panel;
    QSizeF box;
};

class BoxSize : public ::testing::TestWithParam<BoxCase> {};

TEST_P(BoxSize, GrowsWithThePanelUpToATenthMore)
{
    const BoxCase c = GetParam();
    const QSizeF box = tiplayout::boxSize(c.panel);
    EXPECT_NEAR(box.width(), c.box.width(), 1e-9);
    EXPECT_NEAR(box.height(), c.box.height(), 1e-9);
    const QRectF placed = tiplayout::boxRect(c.panel);
    EXPECT_NEAR(placed.center().x(), c.panel.width() / 2, 1e-9);
    EXPECT_NEAR(placed.center().y(), c.panel.height() / 2, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Panels, BoxSize,
                         ::testing::Values(BoxCase{{788, 565}, {321, 161}},
                                           BoxCase{{394, 282.5}, {160.5, 80.5}},
                                           BoxCase{{866.8, 621.5}, {353.1, 177.1}},
                                           BoxCase{{2000, 1500}, {353.1, 177.1}},
                                           BoxCase{{2000, 565}, {353.1, 161}},
                                           BoxCase{{394, 1500}, {160.5, 177.1}}));

TEST(TipLayout, BarsButtonsAndFontsScaleWithTheBox)
{
    const tiplayout::BoxParts design = tiplayout::boxParts({321, 161});
    EXPECT_EQ(design.topBar, QRectF(0, 0, 321, 41));
    EXPECT_EQ(design.messageArea, QRectF(0, 41, 321, 72));
    EXPECT_EQ(design.bottomBar, QRectF(0, 111, 321, 50));
    EXPECT_EQ(design.sureButton, QRectF(40, 125, 100, 25));
    EXPECT_EQ(design.cancelButton, QRectF(176, 125, 100, 25));

    const tiplayout::BoxParts doubled = tiplayout::boxParts({642, 322});
    EXPECT_EQ(doubled.bottomBar, QRectF(0, 222, 642, 100));
    EXPECT_EQ(doubled.cancelButton, QRectF(352, 250, 200, 50));
    EXPECT_DOUBLE_EQ(tiplayout::titleFontSize(321), 16);
    EXPECT_DOUBLE_EQ(tiplayout::titleFontSize(642), 32);
    EXPECT_DOUBLE_EQ(tiplayout::messageFontSize(160.5), 7.5);
}

// A screen with the layer the panel is placed in, at the given size.
struct Screen {
    explicit Screen(QSize size = {788, 565})
    {
        platform::gui::StyleBook::install(std::make_shared<platform::gui::StyleBook>(platform::gui::StyleBook::fromFile(
            testsupport::assetFolder() + "style.qss", testsupport::assetFolder())));
        window.resize(size);
        layer = new QWidget(&window);
        layer->setGeometry(window.rect());
        panel.placeIn(layer);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    ~Screen()
    {
        panel.setParent(nullptr);
        platform::gui::StyleBook::install(nullptr);
    }

    // Asks and waits until the box has grown into place.
    void ask(const std::string& text, TTipFrame::Procedure sure, TTipFrame::Procedure cancel)
    {
        panel.ShowDlg(text, std::move(sure), std::move(cancel));
        layer->show();
        EXPECT_TRUE(QTest::qWaitFor([this] { return !panel.isZooming(); }, 2000));
    }

    QWidget window;
    QWidget* layer = nullptr;
    TTipFrame panel;
};

TEST(TTipFrame, OkWithoutAProcedureOnlyHidesTheLayerHoldingThePanel)
{
    Screen screen;
    screen.ask("继续上次的题目吗？", {}, {});
    EXPECT_EQ(screen.panel.message(), "继续上次的题目吗？");
    EXPECT_EQ(screen.panel.geometry(), screen.layer->rect());

    QTest::mouseClick(screen.panel.sureButton(), Qt::LeftButton);
    EXPECT_TRUE(screen.layer->isHidden());
    EXPECT_FALSE(screen.panel.isHidden());
    EXPECT_TRUE(screen.window.isVisible());
}

TEST(TTipFrame, AButtonRunsItsOwnProcedureWhileThePanelIsShownThenHidesIt)
{
    Screen screen;
    std::vector<std::string> ran;
    const auto procedure = [&](const char* name) {
        return [&ran, &screen, name] {
            ran.push_back(std::string(name) + (screen.layer->isVisible() ? " shown" : " hidden"));
        };
    };
    screen.ask("Q1", procedure("sure"), procedure("cancel"));
    QTest::mouseClick(screen.panel.cancelButton(), Qt::LeftButton);
    EXPECT_EQ(ran, (std::vector<std::string>{"cancel shown"}));
    EXPECT_TRUE(screen.layer->isHidden());
    EXPECT_FALSE(screen.panel.hasSureProcedure());
    EXPECT_FALSE(screen.panel.hasCancelProcedure());

    // A second question replaces the first one's procedures; OK runs only the new OK procedure.
    screen.ask("Q2", procedure("old"), {});
    screen.panel.ShowDlg("Q3", procedure("sure"), procedure("cancel"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !screen.panel.isZooming(); }, 2000));
    QTest::mouseClick(screen.panel.sureButton(), Qt::LeftButton);
    EXPECT_EQ(ran, (std::vector<std::string>{"cancel shown", "sure shown"}));
    EXPECT_EQ(screen.panel.message(), "Q3");
}

TEST(TTipFrame, AProcedureMayAskAgainWhileItRuns)
{
    Screen screen;
    int asked = 0;
    screen.ask("first", [&] { screen.panel.ShowDlg("second", [&] { ++asked; }, {}); }, {});
    QTest::mouseClick(screen.panel.sureButton(), Qt::LeftButton);
    // The question asked from the procedure is hidden with the panel, its procedures dropped.
    EXPECT_EQ(screen.panel.message(), "second");
    EXPECT_TRUE(screen.layer->isHidden());
    EXPECT_FALSE(screen.panel.hasSureProcedure());
    EXPECT_EQ(asked, 0);
}

TEST(TTipFrame, TheBoxGrowsFromTheMiddleAndStopsAtATenthOverItsDesignSize)
{
    Screen screen({2000, 1500});
    screen.panel.ShowDlg("?", {}, {});
    EXPECT_TRUE(screen.panel.isZooming());
    EXPECT_LT(screen.panel.box()->width(), 10);
    EXPECT_EQ(screen.panel.box()->pos(), QPoint(1000, 750));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !screen.panel.isZooming(); }, 2000));
    EXPECT_EQ(screen.panel.box()->geometry(), QRect(823, 661, 354, 178));
    EXPECT_EQ(screen.panel.sureButton()->geometry(), QRect(44, 138, 110, 28));
    EXPECT_EQ(screen.panel.topBar()->height(), 45);
    EXPECT_EQ(screen.panel.titleText()->font().pixelSize(), 18);

    // Smaller than the design, the box shrinks in proportion and stays centred.
    screen.layer->resize(394, 283);
    EXPECT_EQ(screen.panel.box()->geometry(), QRect(117, 101, 160, 81));
}

TEST(TTipFrame, AQuestionAskedBeforeItsLayerIsShownGrowsFromTheLayersMiddle)
{
    Screen screen({1000, 800});
    screen.layer->hide();
    screen.window.resize(1200, 900);
    screen.layer->setGeometry(screen.window.rect());
    screen.panel.ShowDlg("?", {}, {});
    EXPECT_EQ(screen.panel.box()->pos(), QPoint(600, 450));
    screen.layer->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !screen.panel.isZooming(); }, 2000));
    EXPECT_EQ(screen.panel.box()->geometry().center(), QRect(0, 0, 1200, 900).center());
}

TEST(TTipFrame, WithoutALayerTheAnsweredPanelHidesItself)
{
    platform::gui::StyleBook::install(nullptr);
    TTipFrame panel;
    panel.resize(788, 565);
    panel.show();
    bool ran = false;
    panel.ShowDlg("?", {}, [&] { ran = true; });
    panel.img_cancelBtnClick();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(panel.isHidden());
}

TEST(TTipFrame, ButtonsFadeToTheirHoverPicturesInAFifthOfASecond)
{
    Screen screen;
    screen.ask("?", {}, {});
    client::HoverImage* sure = screen.panel.sureButton();
    EXPECT_FALSE(sure->normalPicture().isNull());
    EXPECT_FALSE(sure->hoverPicture().isNull());
    EXPECT_EQ(sure->fadeMilliseconds(), 200);

    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), sure->mapToGlobal(QPointF(5, 5)));
    QCoreApplication::sendEvent(sure, &enter);
    EXPECT_TRUE(QTest::qWaitFor([&] { return sure->hoverLevel() == 1.0; }, 2000));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(sure, &leave);
    EXPECT_TRUE(QTest::qWaitFor([&] { return sure->hoverLevel() == 0.0; }, 2000));
}

}  // namespace
