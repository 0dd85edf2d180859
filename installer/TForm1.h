#pragma once
// The installer's window: 504 x 365 without a border, centred, showing the wizard's pages. It draws
// and forwards clicks; the steps themselves are InstallerWizard's.

#include <QWidget>

#include <functional>
#include <memory>

#include "installer/InstallerWizard.h"
#include "platform/gui/Bitmap.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace installer {

class TForm1 : public QWidget {
public:
    // Asks for a folder; an empty text when none was chosen.
    using FolderDialog = std::function<QString(QWidget* parent, const QString& title, const QString& start)>;

    explicit TForm1(InstallerEnvironment environment, QWidget* parent = nullptr);
    ~TForm1() override;

    // Replaces the shell's folder dialog (tests answer without one).
    void setFolderDialog(FolderDialog dialog) { folderDialog_ = std::move(dialog); }
    // What ends the program: the quit button and a finished installation call it.
    void setTerminate(std::function<void()> terminate) { terminate_ = std::move(terminate); }

    const InstallerWizard& wizard() const { return *wizard_; }
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Image2 = nullptr;
    QLabel* Image3 = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormCreate();
    void FormResize();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void showScreen();
    void terminate();

    std::unique_ptr<InstallerWizard> wizard_;
    QWidget* Layout1 = nullptr;
    FolderDialog folderDialog_;
    std::function<void()> terminate_;
};

// Starts program detached (it outlives the installer) in folder; throws std::runtime_error when it
// cannot be started.
void startDetached(const std::string& program, const std::string& folder);

}  // namespace installer
