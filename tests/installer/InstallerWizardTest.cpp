#include "installer/InstallerWizard.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "installer/PayloadWriter.h"
#include "platform/core/UserSettings.h"
#include "tests/installer/InstallerTestFiles.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using installer::InstallerWizard;

namespace {

using installertest::readText;

TEST(InstallerPathsTest, JoinsWithExactlyOneSeparator)
{
    struct Case {
        const char* folder;
        const char* name;
        const char* joined;
    };
    for (const Case& c : std::vector<Case>{{"/a/b/", "amber_reader_update", "/a/b/amber_reader_update"},
                                           {"/a/b", "amber_reader_update", "/a/b/amber_reader_update"},
                                           {"/a/b//", "x", "/a/b/x"},
                                           {"/", "x", "/x"},
                                           {"/a/", "/x", "/a/x"}})
        EXPECT_EQ(installer::joinPath(c.folder, c.name), c.joined) << c.folder;
    EXPECT_EQ(installer::folderPart("/a/b/amber_reader_update"), "/a/b/");
    EXPECT_EQ(installer::folderPart("update"), "");
    EXPECT_EQ(installer::withTrailingSeparator("/a"), "/a/");
    EXPECT_EQ(installer::withTrailingSeparator("/a/"), "/a/");
}

TEST(InstallerPathsTest, PlacesButtonsFromThePageSize)
{
    const auto at = installer::placeButtons(504, 365, 80, 22, 80);
    EXPECT_DOUBLE_EQ(at.quitX, 258);
    EXPECT_DOUBLE_EQ(at.quitY, 323);
    EXPECT_DOUBLE_EQ(at.nextX, 378);
    EXPECT_DOUBLE_EQ(at.nextY, 323);
    const auto wide = installer::placeButtons(1008, 730, 100, 30, 60);
    EXPECT_DOUBLE_EQ(wide.quitX, 504 + (504 - 300) / 2.0);
    EXPECT_DOUBLE_EQ(wide.nextX, wide.quitX + 90);
    EXPECT_DOUBLE_EQ(wide.quitY, 680);
}

class InstallerWizardTest : public ::testing::Test {
protected:
    InstallerWizardTest()
    {
        folders = installertest::userFoldersUnder(temp.path());
        writer.add("amber_reader_update", "#!/bin/sh\n", 0100644);
        writer.add("uninstall", "#!/bin/sh\n", 0100755);
        writer.add("weiqi/board1.png", "wood");
        payload = writer.build();
    }

    std::unique_ptr<InstallerWizard> makeWizard()
    {
        installer::InstallerEnvironment environment;
        environment.folders = folders;
        environment.settingsPath = installer::settingsPathFor(folders);
        environment.payload = payload;
        environment.writeFile = writeFile;
        environment.startProgram = [this](const std::string& program, const std::string& folder) {
            if (launchFails)
                throw std::runtime_error("exec failed");
            started.emplace_back(program, folder);
        };
        auto wizard = std::make_unique<InstallerWizard>(environment);
        wizard->FormCreate();
        return wizard;
    }

    platform::UserSettings settings() const { return platform::UserSettings(installer::settingsPathFor(folders)); }
    std::optional<std::string> recorded() const
    {
        return settings().readString(installer::kRegistryKey, installer::kRegistryValue);
    }

    testsupport::TempDir temp;
    platform::UserFolders folders;
    installer::PayloadWriter writer;
    std::vector<std::uint8_t> payload;
    std::vector<std::pair<std::string, std::string>> started;
    bool launchFails = false;
    std::function<ssize_t(int, const void*, std::size_t)> writeFile;
};

TEST_F(InstallerWizardTest, ProposesAFolderFromTheRecordOrTheDocuments)
{
    struct Case {
        const char* what;
        std::optional<std::string> recorded;
        std::string documents;
        std::string home;
        std::string proposal;
    };
    const std::vector<Case> cases = {
        {"first install", std::nullopt, "/home/u/Documents", "/home/u", "/home/u/Documents/amber_reader/"},
        {"documents with separator", std::nullopt, "/home/u/Documents/", "/home/u", "/home/u/Documents/amber_reader/"},
        {"no documents folder", std::nullopt, "", "/home/u", "/home/u/amber_reader/"},
        {"no folders at all", std::nullopt, "", "", "/amber_reader/"},
        {"earlier product folder", "/x/amber_reader/amber_reader_update", "/d", "/h", "/x/amber_reader/"},
        {"updater elsewhere", "/opt/go/amber_reader_update", "/d", "/h", "/opt/go/amber_reader/"},
        {"empty record", "", "/d", "/h", "/d/amber_reader/"},
        {"relative record", "amber_reader/amber_reader_update", "/d", "/h", "/d/amber_reader/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folders.config);
        if (c.recorded)
            settings().writeString(installer::kRegistryKey, installer::kRegistryValue, *c.recorded);
        folders.documents = c.documents;
        folders.home = c.home;
        const auto wizard = makeWizard();
        EXPECT_EQ(wizard->installFolder(), c.proposal);
        EXPECT_EQ(wizard->FCurrentStep(), 0);
    }
}

TEST_F(InstallerWizardTest, StartingCreatesTheEmptyKey)
{
    makeWizard();
    const auto text = readText(installer::settingsPathFor(folders));
    EXPECT_NE(text.find("[SOFTWARE/amber_reader]"), std::string::npos) << text;
    EXPECT_FALSE(recorded());
}

TEST_F(InstallerWizardTest, ChosenFolderGetsTheProductFolder)
{
    const auto wizard = makeWizard();
    for (const auto& [chosen, folder] : std::vector<std::pair<std::string, std::string>>{
             {"/", "/amber_reader/"}, {"/media/games/", "/media/games/amber_reader/"}, {"/srv", "/srv/amber_reader/"}}) {
        wizard->Button3Click(chosen);
        EXPECT_EQ(wizard->installFolder(), folder);
    }
    wizard->Button3Click("");
    EXPECT_EQ(wizard->installFolder(), "/srv/amber_reader/");
}

TEST_F(InstallerWizardTest, FolderDialogOpensWhereTheProductFolderGoes)
{
    fs::create_directories(temp.path() + "/earlier/amber_reader");
    struct Case {
        const char* what;
        std::string chosen;  // empty: the first proposal
        bool documentsExist;
        std::string start;
    };
    const std::vector<Case> cases = {
        {"documents", "", true, folders.documents},
        {"documents not made yet", "", false, folders.home},
        {"an earlier product folder", temp.path() + "/earlier/amber_reader/amber_reader_update", false,
         temp.path() + "/earlier"},
        {"a drive root", "/", false, "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folders.home);
        if (c.documentsExist)
            fs::create_directories(folders.documents);
        if (!c.chosen.empty() && c.chosen != "/")
            settings().writeString(installer::kRegistryKey, installer::kRegistryValue, c.chosen);
        const auto wizard = makeWizard();
        if (c.chosen == "/")
            wizard->Button3Click("/");
        EXPECT_EQ(wizard->folderDialogStart(), c.start);
    }
}

TEST_F(InstallerWizardTest, WalksThePagesAndFinishes)
{
    const auto wizard = makeWizard();
    const std::string target = temp.path() + "/chosen/amber_reader/";
    EXPECT_TRUE(wizard->screen().image1);
    EXPECT_FALSE(wizard->screen().edit1);

    EXPECT_EQ(wizard->Button1Click(), InstallerWizard::Outcome::Stay);
    EXPECT_EQ(wizard->FCurrentStep(), 1);
    EXPECT_FALSE(wizard->screen().image1);
    EXPECT_TRUE(wizard->screen().image2);
    EXPECT_TRUE(wizard->screen().edit1);
    EXPECT_TRUE(wizard->screen().button3);
    wizard->Button3Click(temp.path() + "/chosen");
    EXPECT_EQ(wizard->installFolder(), target);

    EXPECT_EQ(wizard->Button1Click(), InstallerWizard::Outcome::Stay);
    EXPECT_EQ(wizard->FCurrentStep(), 2);
    EXPECT_TRUE(wizard->screen().image3);
    EXPECT_FALSE(wizard->screen().image2);
    EXPECT_FALSE(wizard->screen().edit1);
    EXPECT_EQ(wizard->screen().nextText, "完成");
    EXPECT_EQ(readText(target + "weiqi/board1.png"), "wood");
    EXPECT_TRUE(started.empty());
    EXPECT_FALSE(recorded());

    EXPECT_EQ(wizard->Button1Click(), InstallerWizard::Outcome::Quit);
    EXPECT_EQ(recorded(), target + "amber_reader_update");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].first, target + "amber_reader_update");
    EXPECT_EQ(started[0].second, temp.path() + "/chosen/amber_reader");

    const std::string desktop = readText(folders.desktop + "/琥珀围棋学生版.desktop");
    EXPECT_NE(desktop.find("Exec=" + target + "amber_reader_update\n"), std::string::npos) << desktop;
    EXPECT_NE(desktop.find("Path=" + temp.path() + "/chosen/amber_reader\n"), std::string::npos) << desktop;
    EXPECT_NE(desktop.find("Name=琥珀围棋学生版\n"), std::string::npos) << desktop;
    const std::string menu = folders.applications + "/琥珀围棋学生版/";
    EXPECT_EQ(readText(menu + "琥珀围棋学生版.desktop"), desktop);
    const std::string uninstall = readText(menu + "程序卸载.desktop");
    EXPECT_NE(uninstall.find("Exec=" + target + "uninstall\n"), std::string::npos) << uninstall;
    EXPECT_EQ(fs::status(folders.desktop + "/琥珀围棋学生版.desktop").permissions() & fs::perms::owner_exec,
              fs::perms::owner_exec);

    // A later start proposes the same product folder again.
    EXPECT_EQ(makeWizard()->installFolder(), target);
}

TEST_F(InstallerWizardTest, FailedUnpackStaysOnTheFolderPage)
{
    payload.assign(payload.size(), 0x50);
    const auto wizard = makeWizard();
    wizard->Button1Click();
    wizard->Button3Click(temp.path() + "/chosen");
    EXPECT_THROW(wizard->Button1Click(), installer::InstallError);
    EXPECT_EQ(wizard->FCurrentStep(), 1);
    EXPECT_TRUE(wizard->screen().edit1);
    EXPECT_EQ(wizard->screen().nextText, "下一步");
    // Pressing again unpacks again; it never goes on to shortcuts, the record or the updater.
    EXPECT_THROW(wizard->Button1Click(), installer::InstallError);
    EXPECT_EQ(wizard->FCurrentStep(), 1);
    EXPECT_TRUE(started.empty());
    EXPECT_FALSE(recorded());
    EXPECT_FALSE(fs::exists(folders.desktop));
    EXPECT_FALSE(fs::exists(temp.path() + "/chosen"));
}

// Without a home folder (HOME unset and no entry in the password database) the installation could be
// neither recorded nor given its shortcuts: it is refused before a file is written, and no shortcut goes
// to a folder others may write.
TEST_F(InstallerWizardTest, WithoutAHomeFolderNothingIsWritten)
{
    struct Case {
        const char* name;
        std::function<void(platform::UserFolders&)> lose;
    };
    const Case cases[] = {
        {"no home and no config folder", [](platform::UserFolders& f) { f = {}; }},
        {"a config folder but no home", [](platform::UserFolders& f) { f.home.clear(); f.desktop.clear(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const platform::UserFolders kept = folders;
        c.lose(folders);
        const auto wizard = makeWizard();
        folders = kept;
        wizard->Button1Click();
        wizard->Button3Click(temp.path() + "/chosen");
        try {
            wizard->Button1Click();
            ADD_FAILURE() << "installed";
        } catch (const installer::InstallError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "安装失败：找不到您的主文件夹（HOME 未设定），无法创建快捷方式和记录安装路径。");
        }
        EXPECT_EQ(wizard->FCurrentStep(), 1);
        EXPECT_FALSE(fs::exists(temp.path() + "/chosen"));
        EXPECT_FALSE(fs::exists("/tmp/Desktop/" + std::string(installer::kLinkName) + ".desktop"));
    }
    EXPECT_TRUE(installer::shortcutFilesFor({}).desktop.empty());
}

TEST_F(InstallerWizardTest, FailedStartOfTheUpdaterIsReportedAndCanBeRetried)
{
    const auto wizard = makeWizard();
    wizard->Button1Click();
    wizard->Button3Click(temp.path() + "/chosen");
    wizard->Button1Click();
    launchFails = true;
    try {
        wizard->Button1Click();
        FAIL() << "a failed start passed as success";
    } catch (const installer::InstallError& error) {
        EXPECT_NE(std::string(error.what()).find("exec failed"), std::string::npos) << error.what();
    }
    EXPECT_EQ(wizard->FCurrentStep(), 2);
    launchFails = false;
    EXPECT_EQ(wizard->Button1Click(), InstallerWizard::Outcome::Quit);
    EXPECT_EQ(started.size(), 1u);
}

// A file where the desktop folder or the registry file's folder should be: the step is refused in the
// interface's words, naming the file, and the updater is not started.
TEST_F(InstallerWizardTest, UnwritableShortcutOrRecordIsReported)
{
    const std::string registryFolder = folders.config + "/amber_reader";
    for (const std::string& blocked : {folders.desktop, registryFolder}) {
        SCOPED_TRACE(blocked);
        fs::remove_all(folders.home);
        fs::create_directories(fs::path(blocked).parent_path());
        const auto wizard = makeWizard();
        wizard->Button1Click();
        wizard->Button3Click(temp.path() + "/chosen");
        wizard->Button1Click();
        fs::remove_all(blocked);
        std::ofstream(blocked) << "file";
        try {
            wizard->Button1Click();
            ADD_FAILURE() << "a failed step passed as success";
        } catch (const installer::InstallError& error) {
            const std::string said = error.what();
            EXPECT_TRUE(said.starts_with(blocked == registryFolder ? "无法记录安装路径：" : "无法创建快捷方式 ")) << said;
            EXPECT_NE(said.find(blocked + "/"), std::string::npos) << said;
            EXPECT_TRUE(said.ends_with(std::strerror(ENOTDIR))) << said;
            EXPECT_TRUE(installertest::isChineseSentence(said));
        }
        EXPECT_EQ(wizard->FCurrentStep(), 2);
        EXPECT_TRUE(started.empty());
        EXPECT_FALSE(recorded());
    }
}

// A product folder with the mode and owner of a case (0: the user who installs).
struct ControlledFolder {
    const char* what;
    fs::perms mode;
    uid_t owner;
};

// A shared parent anyone may write to, as /tmp is: whoever made the product folder first decides who can
// swap the updater that the installer then starts. The folder page refuses each product folder by name,
// stays, and unpacks nothing.
void expectRefusedOnTheFolderPage(const fs::path& shared, const std::vector<ControlledFolder>& cases,
                                  const std::function<std::unique_ptr<InstallerWizard>()>& makeWizard)
{
    fs::create_directories(shared / "amber_reader");
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    for (const ControlledFolder& c : cases) {
        fs::permissions(shared / "amber_reader", c.mode);
        ASSERT_EQ(::chown((shared / "amber_reader").c_str(), c.owner != 0 ? c.owner : ::geteuid(), -1), 0);
        const auto wizard = makeWizard();
        wizard->Button1Click();
        wizard->Button3Click(shared.string());
        try {
            wizard->Button1Click();
            ADD_FAILURE() << c.what << ": the folder was used";
        } catch (const installer::InstallError& error) {
            EXPECT_NE(std::string(error.what()).find(shared.string() + "/amber_reader"), std::string::npos)
                << error.what();
            EXPECT_TRUE(installertest::isChineseSentence(error.what()));
        }
        EXPECT_EQ(wizard->FCurrentStep(), 1) << c.what;
        EXPECT_TRUE(wizard->screen().edit1) << c.what;
        EXPECT_TRUE(fs::is_empty(shared / "amber_reader")) << c.what;
    }
}

TEST_F(InstallerWizardTest, AnInstallFolderOthersControlIsRefusedOnTheFolderPage)
{
    const fs::path shared = temp.path() + "/shared";
    expectRefusedOnTheFolderPage(shared, {
        {"writable by others", fs::perms::owner_all | fs::perms::others_all, 0},
        {"writable by the group", fs::perms::owner_all | fs::perms::group_all, 0},
    }, [this] { return makeWizard(); });

    // A fresh product folder in the shared parent is the installer's own and closed to others.
    fs::remove_all(shared / "amber_reader");
    const auto wizard = makeWizard();
    wizard->Button1Click();
    wizard->Button3Click(shared.string());
    wizard->Button1Click();
    EXPECT_EQ(wizard->FCurrentStep(), 2);
    EXPECT_EQ(fs::status(shared / "amber_reader").permissions() & (fs::perms::group_write | fs::perms::others_write),
              fs::perms::none);
}

TEST_F(InstallerWizardTest, AnInstallFolderOfAnotherUserIsRefusedOnTheFolderPage)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "not tested: a product folder of another user (uid 65534), which only root can make; the tests do not run as root";
    expectRefusedOnTheFolderPage(temp.path() + "/shared", {{"owned by another user", fs::perms::owner_all, 65534}},
                                 [this] { return makeWizard(); });
}

TEST_F(InstallerWizardTest, FullDiskOrSizeLimitMidUnpackLeavesNothingAndStays)
{
    for (const int failure : {ENOSPC, EFBIG}) {
        writeFile = installertest::failingWrite(failure, 1);
        const auto wizard = makeWizard();
        wizard->Button1Click();
        wizard->Button3Click(temp.path() + "/chosen");
        try {
            wizard->Button1Click();
            ADD_FAILURE() << "a failed write passed as success";
        } catch (const installer::InstallError& error) {
            EXPECT_NE(std::string(error.what()).find(std::strerror(failure)), std::string::npos) << error.what();
            EXPECT_TRUE(installertest::isChineseSentence(error.what()));
        }
        EXPECT_EQ(wizard->FCurrentStep(), 1);
        EXPECT_TRUE(wizard->screen().edit1);
        EXPECT_FALSE(fs::exists(temp.path() + "/chosen")) << "nothing of the run is left";
        EXPECT_FALSE(recorded());
    }
}

}  // namespace
