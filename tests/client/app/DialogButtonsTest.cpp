// Every dialog the student meets speaks the interface's language: the real boxes are opened as the
// screens open them, read while they are up, and answered by pressing a button by its text.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QTranslator>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "client/app/ClientProgram.h"
#include "client/app/TForm1.h"
#include "client/services/CommonUtils.h"
#include "platform/core/MessageHook.h"
#include "platform/core/ProgramFolder.h"
#include "platform/gui/QuestionBox.h"
#include "tests/support/TempDir.h"

namespace {

// What a box showed, read while it was up.
struct SeenBox {
    bool shown = false;
    QString caption;
    QString text;
    QStringList buttons;
};

// Watches for the next modal message box, reads it and presses the button labelled press (or closes
// it when none is).
class BoxAnswerer {
public:
    explicit BoxAnswerer(QString press) : press_(std::move(press))
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }
    const SeenBox& seen() const { return seen_; }

private:
    void poll()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        timer_.stop();
        seen_.shown = true;
        seen_.caption = box->windowTitle();
        seen_.text = box->text();
        QAbstractButton* chosen = nullptr;
        for (QAbstractButton* button : box->buttons()) {
            seen_.buttons << button->text();
            if (button->text() == press_)
                chosen = button;
        }
        seen_.buttons.sort();
        if (chosen)
            chosen->click();
        else
            box->reject();
    }

    QString press_;
    QTimer timer_;
    SeenBox seen_;
};

QStringList texts(std::initializer_list<const char*> labels)
{
    QStringList list;
    for (const char* label : labels)
        list << QString::fromUtf8(label);
    list.sort();
    return list;
}

TEST(DialogButtons, EveryDialogOfTheClientHasItsButtonsInChinese)
{
    testsupport::TempDir folder;
    platform::setProgramFolder(folder.path());
    // As the program starts: Qt's translation and the notice box.
    const platform::MessageHandler previous = platform::setMessageHandler({});
    const QLocale locale;
    client::PrepareApplication(*qApp);
    client::TForm1 window;
    bool answer = false;

    struct Case {
        const char* dialog;
        std::function<void()> open;
        const char* press;
        QStringList buttons;
        const char* text;
    };
    const Case cases[] = {
        {"the offline question", [&] { window.MsgFromCheckSrcVersion("1 error"); }, "否", texts({"是", "否"}),
         "网络异常，是否启用离线模式"},
        {"the chapter download question",
         [&] { answer = platform::gui::askYesNo("该课程尚未下载，是否现在下载?", "确认"); }, "是", texts({"是", "否"}),
         "该课程尚未下载，是否现在下载?"},
        {"the information box", [] { client::ShowInfoBox("本课无课堂练习", "平台提示"); }, "确定", texts({"确定"}),
         "本课无课堂练习"},
        {"a notice", [] { platform::showMessage("网络连接异常，请检查网络状态"); }, "确定", texts({"确定"}),
         "网络连接异常，请检查网络状态"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        BoxAnswerer answerer(QString::fromUtf8(c.press));
        c.open();
        ASSERT_TRUE(answerer.seen().shown);
        EXPECT_EQ(answerer.seen().text.toStdString(), c.text);
        EXPECT_EQ(answerer.seen().buttons.join(" ").toStdString(), c.buttons.join(" ").toStdString());
    }
    // The answers reached the screens: No left the start-up picture, Yes came back as Yes.
    EXPECT_TRUE(window.classListLayer()->isHidden());
    EXPECT_TRUE(answer);

    // Qt's own texts too: the edit boxes' context menu.
    QLineEdit edit;
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    ASSERT_FALSE(menu->actions().isEmpty());
    EXPECT_TRUE(menu->actions().front()->text().startsWith(QString::fromUtf8("撤消")))
        << menu->actions().front()->text().toStdString();

    // The tests after this one run with the application as it was.
    for (QTranslator* translator : qApp->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    QLocale::setDefault(locale);
    platform::setMessageHandler(previous);
    platform::setProgramFolder("");
}

}  // namespace
