#include "platform/gui/InfoBox.h"

#include "platform/gui/MessageBox.h"

namespace platform::gui {
namespace {

InfoBoxHandler& installedHandler()
{
    static InfoBoxHandler handler;
    return handler;
}

}  // namespace

void showInfoBox(const std::string& text, const std::string& caption)
{
    // A copy: the handler may install another one while it runs.
    const InfoBoxHandler handler = installedHandler();
    if (handler) {
        handler(text, caption);
        return;
    }
    execMessageBox(QMessageBox::Information, caption, text, QMessageBox::Ok);
}

InfoBoxHandler setInfoBoxHandler(InfoBoxHandler handler)
{
    InfoBoxHandler previous = std::move(installedHandler());
    installedHandler() = std::move(handler);
    return previous;
}

}  // namespace platform::gui
