// The seek bar under real Qt mouse events, sent to its window: they reach whichever part lies under the
// pointer, so these tests also show that the knob and the played part let the mouse through to the
// groove.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "client/study/TcustomProgressBar.h"
#include "platform/gui/StyleBook.h"
#include "tests/support/QtApplication.h"

namespace {

using client::study::TcustomProgressBar;
using platform::gui::StyleBook;

void installBook(const std::string& sheet)
{
    StyleBook::install(std::make_shared<StyleBook>(sheet, testsupport::assetFolder()));
}

void installOurBook()
{
    StyleBook::install(std::make_shared<StyleBook>(
        StyleBook::fromFile(testsupport::assetFolder() + "style.qss", testsupport::assetFolder())));
}

// A window 500 wide holding a bar at the design size 352 x 60: the groove spans y 36 to 60.
struct Host {
    Host()
    {
        window.resize(500, 100);
        bar = new TcustomProgressBar(&window);
        bar->setGeometry(0, 0, 352, 60);
        bar->OnSendOut = [this](std::string& msg) { sent.push_back(msg); };
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QWidget* part(const char* name) const { return bar->findChild<QWidget*>(name); }
    void press(int x, int y = 48) { QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, {x, y}); }
    void release(int x, int y = 48) { QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, {x, y}); }
    void move(int x, int y = 48) { QTest::mouseMove(window.windowHandle(), {x, y}); }

    QWidget window;
    TcustomProgressBar* bar = nullptr;
    std::vector<std::string> sent;
};

class SeekBarWidget : public testing::Test {
protected:
    void SetUp() override { installOurBook(); }
    void TearDown() override { StyleBook::install(nullptr); }
};

TEST_F(SeekBarWidget, AClickOnTheGrooveReportsTheSecond)
{
    Host host;
    EXPECT_EQ(host.bar->max(), 60);
    host.bar->setMax(600);
    host.move(176);
    host.press(176);
    host.release(176);
    EXPECT_EQ(host.sent, std::vector<std::string>{"pos 300"});
    EXPECT_EQ(host.bar->value(), 300);
    EXPECT_EQ(host.part("Image2")->geometry(), QRect(164, 36, 24, 24));
    EXPECT_EQ(host.part("rectangle1")->geometry(), QRect(5, 40, 176, 16));
}

TEST_F(SeekBarWidget, DraggingTheKnobReportsOnceAndTheLessonCannotPullIt)
{
    Host host;
    host.bar->setMax(100);
    host.bar->setValue(50);
    host.move(176);
    host.press(176);
    EXPECT_TRUE(host.bar->state().dragging());
    EXPECT_TRUE(host.part("image3")->isVisible());
    host.move(250);
    host.bar->setValue(10);
    EXPECT_EQ(host.bar->value(), 73);
    EXPECT_TRUE(host.sent.empty());
    host.release(250);
    EXPECT_EQ(host.sent, std::vector<std::string>{"pos 73"});
    EXPECT_FALSE(host.bar->state().dragging());
}

TEST_F(SeekBarWidget, ADragReleasedOutsideTheBarReportsOnce)
{
    Host host;
    host.bar->setMax(100);
    host.move(15);
    host.press(15);
    host.move(480, 90);
    host.release(480, 90);
    host.move(490, 95);
    EXPECT_EQ(host.sent, std::vector<std::string>{"pos 100"});
    EXPECT_FALSE(host.bar->state().dragging());
}

TEST_F(SeekBarWidget, ADragPastTheLeftEndReportsTheStart)
{
    Host host;
    // Room on the left of the bar for the pointer to go past its end.
    host.bar->move(100, 0);
    host.bar->setMax(100);
    host.bar->setValue(100);
    host.move(435);
    host.press(435);
    host.move(20);
    EXPECT_EQ(host.part("Image2")->geometry(), QRect(5, 34, 28, 28));
    host.release(20);
    EXPECT_EQ(host.sent, std::vector<std::string>{"pos 0"});
    EXPECT_EQ(host.part("rectangle1")->width(), 0);
}

TEST_F(SeekBarWidget, APositionBeforeTheStartShowsNothingPlayed)
{
    Host host;
    host.bar->setMax(100);
    host.bar->setValue(-20);
    EXPECT_EQ(host.part("rectangle1")->width(), 0);
    EXPECT_EQ(host.part("Image2")->x(), 5);
}

TEST_F(SeekBarWidget, TheBubbleShowsThePercentageWhileThePointerRestsOnTheKnob)
{
    Host host;
    host.bar->setMax(200);
    host.bar->setValue(50);  // 25 %: knob at 84.5
    EXPECT_FALSE(host.part("image3")->isVisible());
    host.move(96);
    EXPECT_TRUE(host.part("image3")->isVisible());
    EXPECT_TRUE(host.part("text1")->isVisible());
    EXPECT_EQ(host.part("image3")->geometry(), QRect(76, 6, 40, 30));
    host.move(300);
    EXPECT_FALSE(host.part("image3")->isVisible());
    host.move(96);
    host.move(96, 90);  // off the bar
    EXPECT_FALSE(host.part("image3")->isVisible());
    EXPECT_TRUE(host.sent.empty());
}

TEST_F(SeekBarWidget, PaintsThePartsInTheStyleColours)
{
    Host host;
    host.bar->setMax(100);
    host.bar->setValue(60);
    const QImage picture = host.bar->grab().toImage();
    const QColor played = picture.pixelColor(60, 48);
    EXPECT_GT(played.red(), 200);
    EXPECT_LT(played.blue(), 120) << "the played part glows amber";
    const QColor groove = picture.pixelColor(300, 48);
    EXPECT_LT(groove.value(), 120) << "the groove ahead of the knob is dark";
}

TEST_F(SeekBarWidget, APartTheStyleLacksIsNotMade)
{
    installBook("#newProgressbar1 #Image1 { color: #333333; }");
    Host host;
    EXPECT_NE(host.part("Image1"), nullptr);
    for (const char* name : {"rectangle1", "Image2", "image3", "text1"})
        EXPECT_EQ(host.part(name), nullptr) << name;
    host.bar->setMax(600);
    host.move(176);
    host.press(176);
    host.release(176);
    EXPECT_EQ(host.sent, std::vector<std::string>{"pos 300"});
}

TEST_F(SeekBarWidget, TheOwnerMayReplaceItsHandlerWhileItRuns)
{
    Host host;
    int calls = 0;
    host.bar->OnSendOut = [&](std::string& msg) {
        ++calls;
        host.sent.push_back(msg);
        host.bar->OnSendOut = nullptr;
    };
    host.move(100);
    host.press(100);
    host.release(100);
    host.press(200);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(host.sent.size(), 1u);
}

}  // namespace
