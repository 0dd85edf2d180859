// The payload the build packs into the installer program: it installs cleanly, its programs can run, and its
// uninstaller takes back what the installer laid down.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "installer/EmbeddedPayload.h"
#include "installer/InstallerWizard.h"
#include "platform/core/UserSettings.h"
#include "tests/installer/InstallerTestFiles.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::uint8_t> readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A folder of programs that holds only what the uninstaller needs: xdg-user-dir is not among them, as on
// a system without the xdg-user-dirs package.
std::string barePath(const testsupport::TempDir& temp)
{
    const fs::path bin = temp.path() + "/bin";
    fs::create_directories(bin);
    for (const char* tool : {"sh", "dirname", "rm", "rmdir", "sed", "tail"}) {
        for (const char* folder : {"/usr/bin/", "/bin/"}) {
            const fs::path program = std::string(folder) + tool;
            if (fs::exists(program)) {
                fs::create_symlink(program, bin / tool);
                break;
            }
        }
    }
    return bin.string();
}

TEST(ShippedPayloadTest, InstallsAndUninstalls)
{
    const auto payload = installer::embeddedPayload();
    ASSERT_GT(payload.size(), 22u);

    // The desktop folder under its own name, and translated as the session's user-dirs.dirs names it.
    for (const char* desktopName : {"Desktop", "桌面"}) {
        testsupport::TempDir temp;
        installer::InstallerEnvironment environment;
        environment.folders = installertest::userFoldersUnder(temp.path());
        environment.folders.desktop = environment.folders.home + "/" + desktopName;
        if (std::string(desktopName) != "Desktop") {
            fs::create_directories(environment.folders.config);
            std::ofstream(environment.folders.config + "/user-dirs.dirs")
                << "# written by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n"
                << "XDG_DESKTOP_DIR=\"$HOME/" << desktopName << "\"\n";
        }
        environment.settingsPath = installer::settingsPathFor(environment.folders);
        environment.payload = payload;
        std::string started;
        environment.startProgram = [&](const std::string& program, const std::string&) { started = program; };
        installer::InstallerWizard wizard(environment);
        wizard.FormCreate();
        for (int step = 0; step < 3; ++step)
            wizard.Button1Click();

        const fs::path folder = environment.folders.documents + "/amber_reader";
        EXPECT_EQ(started, (folder / "amber_reader_update").string());
        for (const char* program : {"amber_reader_update", "tallowcove_amber_reader_pc", "uninstall"})
            EXPECT_NE(fs::status(folder / program).permissions() & fs::perms::owner_exec, fs::perms::none) << program;
        EXPECT_EQ(readBytes(folder / "weiqi/board1.png"), readBytes(AMBER_ASSETS_DIR "/weiqi/board1.png"));
        EXPECT_TRUE(fs::exists(folder / "configs/update.lst"));
        EXPECT_TRUE(fs::exists(folder / "amber_reader.png"));
        const std::string desktopLink = environment.folders.desktop + "/琥珀围棋学生版.desktop";
        ASSERT_TRUE(fs::exists(desktopLink));
        std::ofstream(folder / "my-notes.txt") << "the student's own file";

        const std::string command = "env PATH='" + barePath(temp) + "' HOME='" + environment.folders.home +
                                    "' XDG_CONFIG_HOME= XDG_DATA_HOME= '" + (folder / "uninstall").string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        EXPECT_FALSE(fs::exists(folder / "amber_reader_update"));
        EXPECT_FALSE(fs::exists(folder / "weiqi"));
        EXPECT_TRUE(fs::exists(folder / "my-notes.txt"));
        EXPECT_FALSE(fs::exists(desktopLink)) << desktopName;
        EXPECT_FALSE(fs::exists(environment.folders.applications + "/琥珀围棋学生版"));
        EXPECT_FALSE(fs::exists(environment.settingsPath));
    }
}

}  // namespace
