#include "platform/gui/QuestionBox.h"

#include "platform/gui/MessageBox.h"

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
    return execMessageBox(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes,
                          QMessageBox::No) == QMessageBox::Yes;
}

QuestionHandler setQuestionHandler(QuestionHandler handler)
{
    QuestionHandler previous = std::move(installedHandler());
    installedHandler() = std::move(handler);
    return previous;
}

}  // namespace platform::gui
