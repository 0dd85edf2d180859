// tallowcove_amber_reader_pc_setup: unpacks the Amber Go study client for the current user, makes its
// shortcuts, records where its updater lies and starts it. It reads no command line.
#include <QApplication>

#include "installer/EmbeddedPayload.h"
#include "installer/InstallerWizard.h"
#include "installer/PayloadExtractor.h"
#include "installer/TForm1.h"
#include "platform/core/MessageHook.h"
#include "platform/core/Stream.h"
#include "platform/gui/InterfaceLanguage.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/UserFolders.h"

int main(int argc, char** argv)
{
    // A file-size limit (ulimit -f) fails a write with EFBIG, which is reported and rolled back, rather
    // than killing the installer half-way through.
    platform::ignoreFileSizeSignal();
    QApplication app(argc, argv);
    platform::gui::installInterfaceLanguage(app);
    platform::setMessageHandler([](const std::string& text) {
        platform::gui::execMessageBox(QMessageBox::Warning, installer::kLinkName, text, QMessageBox::Ok,
                                      QMessageBox::Ok, QMessageBox::Ok, QApplication::activeWindow());
    });

    installer::InstallerEnvironment environment;
    environment.folders = platform::gui::standardUserFolders();
    environment.settingsPath = installer::settingsPathFor(environment.folders);
    environment.payload = installer::embeddedPayload();
    environment.startProgram = installer::startDetached;

    installer::TForm1 form(std::move(environment));
    form.show();
    return app.exec();
}
