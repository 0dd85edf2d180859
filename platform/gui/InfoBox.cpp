#include "platform/gui/InfoBox.h"

#include <QMessageBox>
#include <QString>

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
    QMessageBox box(QMessageBox::Information, QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::Ok);
    box.exec();
}

InfoBoxHandler setInfoBoxHandler(InfoBoxHandler handler)
{
    InfoBoxHandler previous = std::move(installedHandler());
    installedHandler() = std::move(handler);
    return previous;
}

}  // namespace platform::gui
