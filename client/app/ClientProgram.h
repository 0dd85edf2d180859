#pragma once
// The client program: start-up of the services in their order, the style book, the main window and the
// shared confirm panel; at quit the workers are stopped and joined first, then the window goes and the
// services are released in the reverse of their start-up order.

#include <memory>
#include <string>

#include "client/app/MainWindowScreens.h"

class QApplication;

namespace client {

class TForm1;
class TTipFrame;

// The folder our pictures and style sheet are read from: "assets/" beside the program when it holds
// the style sheet, else the copy built into the program (":/assets/").
std::string ProgramAssetFolder();

// Reads the style sheet of folder and makes it the application's style book. False when it cannot be
// read (the program then runs with Qt's own looks).
bool InstallProgramStyleBook(const std::string& assetFolder);

// The screens the program's window hosts.
MainWindowScreens ProgramScreens();

// Readies the application object for the screens: Qt's own texts (context menus, dialog buttons) in
// Chinese whatever the locale, and the message box that shows the screens' notices (a notice sent from
// a worker is shown on the main thread).
void PrepareApplication(QApplication& app);

class ClientProgram {
public:
    // Needs the application object. Starts the services, installs the style book and makes the window
    // (not shown) and the confirm panel.
    explicit ClientProgram(MainWindowScreens screens = ProgramScreens());
    // Stops and joins every worker, destroys the panel and the window, releases the services.
    ~ClientProgram();
    ClientProgram(const ClientProgram&) = delete;
    ClientProgram& operator=(const ClientProgram&) = delete;

    TForm1& window() { return *window_; }
    TTipFrame& tipFrame() { return *tipFrame_; }

private:
    std::unique_ptr<TForm1> window_;
    std::unique_ptr<TTipFrame> tipFrame_;
};

// The whole program: a file-size limit made to fail writes rather than kill, the application object,
// server settings from the arguments and the environment, ClientProgram, the window shown maximised,
// the event loop. Returns the exit code.
int RunClient(int argc, char** argv);

}  // namespace client
