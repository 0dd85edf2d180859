/*
 * Builds, shows and runs a modal QMessageBox over owner. Whichever of the four standard buttons it
 * shows are relabelled with the interface's own labels. It returns the pressed button.
 */
#include "platform/gui/MessageBox.h"

#include <QAbstractButton>
#include <QString>

namespace platform::gui {

QMessageBox::StandardButton execMessageBox(QMessageBox::Icon icon, const std::string& caption, const std::string& text,
                                           QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton,
                                           QMessageBox::StandardButton escapeButton, QWidget* owner)
{
    QMessageBox box(icon, QString::fromStdString(caption), QString::fromStdString(text), buttons, owner);
    static const std::pair<QMessageBox::StandardButton, const char*> texts[] = {
        {QMessageBox::Yes, "是"}, {QMessageBox::No, "否"}, {QMessageBox::Ok, "确定"}, {QMessageBox::Cancel, "取消"}};
    for (const auto& [button, label] : texts) {
        // box.button returns null for a button that is not in buttons, so only the shown buttons
        // are relabelled.
        if (QAbstractButton* shown = box.button(button))
            shown->setText(QString::fromUtf8(label));
    }
    // NoButton leaves Qt's own choice of default and escape button in place.
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    if (escapeButton != QMessageBox::NoButton)
        box.setEscapeButton(escapeButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace platform::gui
