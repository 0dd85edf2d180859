#pragma once
// The programs' modal message boxes: a text under a caption, and standard buttons that speak the
// interface's language (是, 否, 确定, 取消) whether or not Qt's own translation is installed.

#include <QMessageBox>

#include <string>

namespace platform::gui {

// Shows the box over owner (none by default) and returns the button pressed; closing it otherwise counts
// as escapeButton.
QMessageBox::StandardButton execMessageBox(QMessageBox::Icon icon, const std::string& caption, const std::string& text,
                                           QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton = QMessageBox::NoButton,
                                           QMessageBox::StandardButton escapeButton = QMessageBox::NoButton,
                                           QWidget* owner = nullptr);

}  // namespace platform::gui
