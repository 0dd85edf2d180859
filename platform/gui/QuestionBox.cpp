#include "platform/gui/QuestionBox.h"

#include <QMessageBox>
#include <QString>

namespace platform::gui {
namespace {

QuestionHandler& installedHandler()
{
    static QuestionHandler handler;
    return handler;
}

}  // namespace

bool askYesNo(const std::string& text, const std::string& caption)
{
    // A copy: the handler may install another one while it runs.
    const QuestionHandler handler = installedHandler();
    if (handler)
        return handler(text, caption);
    QMessageBox box(QMessageBox::Question, QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

QuestionHandler setQuestionHandler(QuestionHandler handler)
{
    QuestionHandler previous = std::move(installedHandler());
    installedHandler() = std::move(handler);
    return previous;
}

}  // namespace platform::gui
