#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "client/app/ClientProgram.h"
#include "client/app/TForm1.h"
#include "client/browser/TClassListFrame.h"
#include "client/browser/TSingleClassLesson.h"
#include "client/services/Configuration.h"
#include "client/shell/SharedTipFrame.h"
#include "platform/core/ProgramFolder.h"
#include "platform/core/WorkerHost.h"
#include "platform/gui/StyleBook.h"
#include "tests/support/TempDir.h"
#include "tools/server/HttpServer.h"
#include "tools/server/SampleCourse.h"

namespace {

// The program as it runs: its own application object, the server given on the command line, a data
// folder that starts empty, the event loop until the class list shows, then a normal quit.
TEST(ClientProgram, StartsAgainstTheSampleCourseFetchesThePackagesShowsTheClassListAndQuits)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testsupport::TempDir folder;
    platform::setProgramFolder(folder.path());
    std::string name = "tallowcove_amber_reader_pc";
    char* appArgv[] = {name.data(), nullptr};
    int appArgc = 1;
    QApplication app(appArgc, appArgv);
    // The sample course paints its pictures with the application's fonts.
    server::SampleCourse course;
    server::HttpServer http;
    course.install(http);
    http.start();

    std::string option = "--server";
    std::string address = http.baseUrl();
    char* argv[] = {name.data(), option.data(), address.data(), nullptr};
    int argc = 3;
    ASSERT_TRUE(client::ApplyServerSettings(argc, argv).empty());
    EXPECT_EQ(client::CourseServerBase(), address);
    // No assets beside the program: the pictures built into it serve.
    ASSERT_EQ(client::ProgramAssetFolder(), ":/assets/");
    ASSERT_TRUE(client::InstallProgramStyleBook(client::ProgramAssetFolder()));
    EXPECT_FALSE(QImage("assets:shell/startup.png").isNull());

    bool classListShown = false;
    {
        client::ClientProgram program;
        EXPECT_EQ(client::SharedTipFrame(), &program.tipFrame());
        program.window().showMaximized();
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* screen = dynamic_cast<client::ClassListScreenOf<client::TClassListFrame>*>(program.window().classList());
            const client::TClassListFrame* classes = screen ? screen->frame() : nullptr;
            if (classes && !program.window().classListLayer()->isHidden() && !classes->Tiles().empty() &&
                classes->Tiles().front()->isVisible()) {
                classListShown = true;
                QApplication::quit();
            }
        });
        poll.start(20);
        QTimer::singleShot(60000, &app, [] { QApplication::quit(); });
        app.exec();
        // The quit stopped and joined every worker before anything else went.
        EXPECT_EQ(platform::WorkerHost::instance().running(), 0u);
    }
    EXPECT_EQ(client::SharedTipFrame(), nullptr);
    EXPECT_TRUE(classListShown);
    for (const auto& resource : course.resources())
        EXPECT_EQ(std::filesystem::exists(folder.path() + "/studentbook/" + resource.name), resource.version != 0)
            << resource.name;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path() + "/studentbook"))
        EXPECT_NE(entry.path().filename().string().rfind("tmp_", 0), 0u) << entry.path();

    platform::gui::StyleBook::install(nullptr);
    http.stop();
    platform::setProgramFolder("");
}

}  // namespace
