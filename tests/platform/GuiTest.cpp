#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <memory>
#include <stdexcept>

#include "platform/gui/ErrorReport.h"
#include "platform/gui/InterfaceLanguage.h"
#include "platform/gui/PainterCanvas.h"
#include "platform/gui/StyleBook.h"
#include "platform/gui/StyledControls.h"
#include "platform/gui/Timer.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/QtApplication.h"

namespace {

using namespace platform::gui;

Bitmap filled(int width, int height, QColor colour)
{
    Bitmap bitmap(width, height);
    bitmap.image().fill(colour);
    return bitmap;
}

TEST(Canvas, TiledBrushRepeatsThePicture)
{
    Bitmap tile(4, 4);
    {
        QPainter p(&tile.image());
        p.fillRect(0, 0, 2, 4, Qt::red);
        p.fillRect(2, 0, 2, 4, Qt::blue);
    }
    Bitmap target(16, 16);
    {
        PainterCanvas canvas(target);
        canvas.fill.kind = FillKind::Bitmap;
        canvas.fill.bitmap = &tile;
        canvas.FillRect({0, 0, 16, 16}, 1);
    }
    for (int x : {1, 5, 9, 13})
        EXPECT_EQ(target.image().pixel(x, 7), QColor(Qt::red).rgba()) << x;
    for (int x : {3, 6, 10, 15})
        EXPECT_EQ(target.image().pixel(x, 7), QColor(Qt::blue).rgba()) << x;
}

TEST(Canvas, ClearedBitmapTakesAPictureAsItIs)
{
    Bitmap target = filled(8, 8, Qt::green);
    const Bitmap glass = filled(8, 8, QColor(0, 0, 255, 128));
    {
        PainterCanvas canvas(target);
        canvas.clear();
        canvas.DrawBitmap(glass, {0, 0, 8, 8}, {0, 0, 8, 8}, 1);
    }
    EXPECT_EQ(target.image(), glass.image());
    // Cleared and then drawn over in part: the rest is transparent.
    {
        PainterCanvas canvas(target);
        canvas.clear();
        canvas.DrawBitmap(glass, {0, 0, 8, 8}, {0, 0, 4, 4}, 1);
    }
    EXPECT_EQ(qAlpha(target.image().pixel(6, 6)), 0);
    EXPECT_EQ(qAlpha(target.image().pixel(1, 1)), 128);
}

// Draws a textured picture over the whole bitmap, then partly transparent discs on a grid (some
// overlapping, one at half opacity, one reaching outside), texts inside, across and beside them, and a
// line. With clear first the canvas may combine what it draws; the pixels must be those of plain drawing
// in turn.
QImage drawScene(bool clearFirst)
{
    Bitmap base(90, 60);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 90; ++x)
            base.image().setPixel(x, y, qRgba(x * 2, y * 4, (x * y) % 256, 255));
    Bitmap disc(10, 10);
    {
        QPainter p(&disc.image());
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(20, 200, 20, 230));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(0.5, 0.5, 9, 9));
    }
    Bitmap target(90, 60);
    PainterCanvas canvas(target);
    if (clearFirst)
        canvas.clear();
    canvas.DrawBitmap(base, {0, 0, 90, 60}, {0, 0, 90, 60}, 1);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 6; ++column)
            canvas.DrawBitmap(disc, {0, 0, 10, 10}, RectF::fromSize(10.0f * column, 10.0f * row, 10, 10), 1);
    canvas.DrawBitmap(disc, {0, 0, 10, 10}, RectF::fromSize(35, 5, 10, 10), 1);  // over laid discs
    canvas.DrawBitmap(disc, {0, 0, 10, 10}, RectF::fromSize(70, 40, 10, 10), 0.5f);
    canvas.DrawBitmap(disc, {0, 0, 10, 10}, RectF::fromSize(85, 55, 10, 10), 1);  // reaching outside
    canvas.fill.colour = 0xFF000000;
    canvas.font.size = 7;
    canvas.FillText({0, 0, 10, 10}, "1", false, 1, TextAlign::Center, TextAlign::Center);
    canvas.FillText({12.5f, 10, 27.5f, 20}, "188", false, 1, TextAlign::Center, TextAlign::Center);  // two discs
    canvas.FillText({50, 20, 70, 30}, "9", false, 0.5f, TextAlign::Center, TextAlign::Center);       // beside
    canvas.FillText({0, 0, 10, 10}, "x", false, 1, TextAlign::Center, TextAlign::Center);  // again on a disc
    canvas.stroke = {0xFF0000FF, 1};
    canvas.DrawLine({0, 25}, {90, 25}, 1);
    canvas.FillText({20, 0, 30, 10}, "2", false, 1, TextAlign::Center, TextAlign::Center);
    return target.image();
}

TEST(Canvas, WhatIsDrawnOverACopiedPictureLooksAsIfDrawnInTurn)
{
    const QImage plain = drawScene(false);
    for (int pass = 0; pass < 3; ++pass)  // the second and third come from the cache
        EXPECT_EQ(drawScene(true), plain) << "pass " << pass;
    // Only the copied picture: all of it is there.
    Bitmap base(20, 20);
    base.image().fill(QColor(10, 20, 30, 200));
    Bitmap target(20, 20);
    target.image().fill(Qt::red);
    {
        PainterCanvas canvas(target);
        canvas.clear();
        canvas.DrawBitmap(base, {0, 0, 20, 20}, {0, 0, 20, 20}, 1);
    }
    EXPECT_EQ(target.image(), base.image());
}

TEST(Canvas, PicturesAreScaledIntoTheirRectangle)
{
    Bitmap target = filled(40, 40, Qt::white);
    const Bitmap dark = filled(64, 64, Qt::black);
    {
        PainterCanvas canvas(target);
        canvas.DrawBitmap(dark, {0, 0, 64, 64}, {10.4f, 10.4f, 20.6f, 20.6f}, 1);
        canvas.DrawBitmap(dark, {0, 0, 64, 64}, {30, 30, 40, 40}, 0.5f);
    }
    EXPECT_EQ(target.image().pixel(15, 15), QColor(Qt::black).rgba());
    EXPECT_EQ(target.image().pixel(10, 15), QColor(Qt::black).rgba());
    EXPECT_EQ(target.image().pixel(21, 15), QColor(Qt::white).rgba());
    EXPECT_NEAR(qGray(target.image().pixel(35, 35)), 128, 3);
}

TEST(Canvas, WritesChineseTextAndKeepsItsPlace)
{
    Bitmap first = filled(80, 40, Qt::white);
    Bitmap second = filled(80, 40, Qt::white);
    for (Bitmap* target : {&first, &second}) {
        PainterCanvas canvas(*target);
        canvas.font.size = 24;
        canvas.fill.colour = 0xFF000000;
        EXPECT_GT(canvas.TextHeight("H"), 20);
        EXPECT_GT(canvas.TextWidth("黑白"), canvas.TextWidth("黑"));
        canvas.FillText({10.25f, 2, 70.25f, 38}, "黑白", false, 1, TextAlign::Center, TextAlign::Center);
    }
    int dark = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 80; ++x)
            dark += qGray(first.image().pixel(x, y)) < 100;
    EXPECT_GT(dark, 40);
    // The second text came from the cache and lies exactly where the first was drawn.
    EXPECT_EQ(first.image(), second.image());
}

TEST(Canvas, AnEmptyBitmapDrawsNothing)
{
    Bitmap empty(0, 10);
    EXPECT_TRUE(empty.isEmpty());
    PainterCanvas canvas(empty);
    canvas.FillRect({0, 0, 10, 10}, 1);
    canvas.FillText({0, 0, 10, 10}, "1", false, 1, TextAlign::Center, TextAlign::Center);
    EXPECT_THROW(Bitmap(kMaxBitmapSide + 1, 1), BitmapError);
    EXPECT_THROW(Bitmap::fromFile("/nonexistent/board9.png"), BitmapError);
}

TEST(Styles, TheSheetNamesStylesAndTheirElements)
{
    const StyleBook book("/* #comment { } */ #movecursor { image: url(x.png); color: #ff0000; }\n"
                         "#A, #B > #showText, QLabel#7 #showText { color: #123456 }",
                         "/tmp");
    EXPECT_TRUE(book.hasStyle("movecursor"));
    EXPECT_TRUE(book.hasStyle("A"));
    EXPECT_TRUE(book.hasStyle("7"));
    EXPECT_FALSE(book.hasStyle("comment"));
    EXPECT_FALSE(book.hasStyle("ff0000"));
    EXPECT_TRUE(book.hasElement("B", "showText"));
    EXPECT_TRUE(book.hasElement("7", "showText"));
    EXPECT_FALSE(book.hasElement("A", "showText"));

    const StyleBook ours = StyleBook::fromFile(testsupport::assetFolder() + "style.qss", testsupport::assetFolder());
    for (const char* style : {"movecursor", "newIndicator", "activeindicator", "ActiveIndicator", "chosenLayout",
                              "blackstone", "blackstone1", "whitestone", "whitestone1"})
        EXPECT_TRUE(ours.hasStyle(style)) << style;
    for (const char* label : {"A", "H", "J", "V", "1", "19", "21"})
        EXPECT_TRUE(ours.hasElement(label, "showText")) << label;
    EXPECT_FALSE(ours.hasStyle("I"));
}

TEST(Styles, ButtonsTakeTheirLookAndTextElement)
{
    StyleBook::install(std::make_shared<StyleBook>(
        StyleBook::fromFile(testsupport::assetFolder() + "style.qss", testsupport::assetFolder())));
    QWidget host;
    host.resize(100, 100);
    StyledButton label(&host);
    label.setBounds({10, 10, 40, 40});
    label.setStyleLookup("K");
    Control* text = label.findStyleResource("showText");
    ASSERT_NE(text, nullptr);
    text->setText("K");
    StyledButton cursor(&host);
    cursor.setBounds({50, 50, 90, 90});
    cursor.setStyleLookup("movecursor");
    EXPECT_EQ(cursor.findStyleResource("showText"), nullptr);
    StyledButton unknown(&host);
    unknown.setStyleLookup("nosuchstyle");
    EXPECT_EQ(unknown.findStyleResource("showText"), nullptr);
    host.show();
    const QImage shot = host.grab().toImage();
    int letter = 0, corners = 0;
    for (int y = 10; y < 40; ++y)
        for (int x = 10; x < 40; ++x)
            letter += qGray(shot.pixel(x, y)) < 120;
    for (int y = 50; y < 90; ++y)
        for (int x = 50; x < 90; ++x)
            corners += qRed(shot.pixel(x, y)) > 150 && qGreen(shot.pixel(x, y)) < 100;
    EXPECT_GT(letter, 5);
    EXPECT_GT(corners, 20);
    StyleBook::install(nullptr);
}

TEST(Styles, ScaledControlsFollowTheirParent)
{
    QWidget host;
    host.resize(100, 100);
    StyledButton label(&host);
    label.setAlignScale(true);
    label.setBounds({10, 20, 30, 40});
    host.show();
    host.resize(200, 50);
    EXPECT_EQ(label.bounds(), (RectF{20, 10, 60, 20}));
    EXPECT_EQ(label.geometry(), QRect(20, 10, 40, 10));
}

TEST(Buttons, HooksRunInClickOrderAndFailuresStayInside)
{
    testsupport::MessageRecorder messages;
    QWidget host;
    StyledButton button(&host);
    button.setBounds({0, 0, 20, 20});
    host.show();
    std::vector<std::string> calls;
    button.onMouseDown = [&](MouseButton, ShiftStates shift, PointF) {
        calls.push_back(shift == (ssShift | ssLeft) ? "down shift+left" : "down");
    };
    button.onMouseUp = [&](MouseButton, ShiftStates shift, PointF) { calls.push_back(shift == ssShift ? "up shift" : "up"); };
    button.onClick = [&] {
        calls.push_back("click");
        throw std::runtime_error("broken handler");
    };
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::ShiftModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                        Qt::ShiftModifier);
    QCoreApplication::sendEvent(&button, &press);
    QCoreApplication::sendEvent(&button, &release);
    EXPECT_EQ(calls, (std::vector<std::string>{"down shift+left", "up shift", "click"}));
    EXPECT_TRUE(messages.messages().empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(messages.messages(), (std::vector<std::string>{"Error in Click"}));
}

TEST(Timers, RepeatWhileEnabledAndKeepFailuresInside)
{
    testsupport::MessageRecorder messages;
    auto timer = makeTimer(5, "Tick");
    EXPECT_FALSE(timer->enabled());
    EXPECT_EQ(timer->interval(), 5);
    int ticks = 0;
    timer->onTimer = [&] {
        if (++ticks == 2)
            throw std::runtime_error("tick failed");
    };
    timer->setEnabled(true);
    QEventLoop loop;
    QTimer::singleShot(100, &loop, &QEventLoop::quit);
    loop.exec();
    timer->setEnabled(false);
    EXPECT_GE(ticks, 3);
    QCoreApplication::processEvents();
    EXPECT_EQ(messages.messages(), (std::vector<std::string>{"Error in Tick"}));
}

TEST(Errors, ShownOnceUntilTheOperationSucceedsAgain)
{
    testsupport::MessageRecorder messages;
    ErrorReport report;
    const auto failing = [] { throw std::runtime_error("x"); };
    EXPECT_FALSE(report.guard("Error in Draw", failing));
    EXPECT_FALSE(report.guard("Error in Draw", failing));
    std::string step = "222";
    report.guard("Error in Size ::: ", failing, [&] { return step; });
    step = "333";
    report.guard("Error in Size ::: ", failing, [&] { return step; });
    EXPECT_EQ(messages.messages(), (std::vector<std::string>{"Error in Draw", "Error in Size ::: 222", "Error in Size ::: 333"}));
    EXPECT_TRUE(report.guard("Error in Draw", [] {}));
    report.guard("Error in Draw", failing);
    EXPECT_EQ(messages.messages().size(), 4u);

    // With a poster the texts wait for the posted call.
    std::vector<std::function<void()>> posted;
    report.setPoster([&](std::function<void()> call) { posted.push_back(std::move(call)); });
    report.raise("Error in A");
    report.raise("Error in B");
    EXPECT_EQ(posted.size(), 1u);
    EXPECT_EQ(messages.messages().size(), 4u);
    posted[0]();
    EXPECT_EQ(messages.messages().back(), "Error in B");
    EXPECT_EQ(messages.messages().size(), 6u);
}

}  // namespace

namespace {

// Qt's own dialog texts follow the interface's language whatever locale the program started under.
TEST(InterfaceLanguage, QtsOwnButtonsAndDialogsSpeakChinese)
{
    ASSERT_TRUE(platform::gui::installInterfaceLanguage(*QCoreApplication::instance()));
    QMessageBox box(QMessageBox::Question, "t", "q", QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok);
    EXPECT_TRUE(box.button(QMessageBox::Yes)->text().startsWith(QString::fromUtf8("是")));
    EXPECT_TRUE(box.button(QMessageBox::No)->text().startsWith(QString::fromUtf8("否")));
    EXPECT_TRUE(box.button(QMessageBox::Ok)->text().startsWith(QString::fromUtf8("确定")));
    QFileDialog chooser;
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    chooser.setFileMode(QFileDialog::Directory);
    EXPECT_EQ(chooser.labelText(QFileDialog::Reject), QString::fromUtf8("取消"));
}

}  // namespace
