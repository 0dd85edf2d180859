#include "platform/core/ShellLinks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Reads a desktop entry back as a desktop would: string escapes first, then the Exec quoting.
std::map<std::string, std::string> parseEntry(const std::string& text)
{
    std::map<std::string, std::string> values;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const auto equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        std::string value;
        const std::string raw = line.substr(equals + 1);
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '\\' && i + 1 < raw.size()) {
                const char c = raw[++i];
                value += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
            } else {
                value += raw[i];
            }
        }
        values[line.substr(0, equals)] = value;
    }
    return values;
}

// The one argument of an Exec value.
std::string execArgument(const std::string& exec)
{
    std::string argument;
    const bool quoted = !exec.empty() && exec.front() == '"';
    for (std::size_t i = quoted ? 1 : 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted && c == '"')
            break;
        if (quoted && c == '\\' && i + 1 < exec.size()) {
            argument += exec[++i];
        } else if (c == '%' && i + 1 < exec.size() && exec[i + 1] == '%') {
            argument += '%';
            ++i;
        } else {
            argument += c;
        }
    }
    return argument;
}

TEST(ShellLinksTest, ExecArgumentsAreQuotedAndEscaped)
{
    struct Case {
        const char* argument;
        const char* exec;
    };
    for (const Case& c : std::vector<Case>{{"/opt/amber/update", "/opt/amber/update"},
                                           {"/home/a b/update", "\"/home/a b/update\""},
                                           {"/x/\"q\"", "\"/x/\\\"q\\\"\""},
                                           {"/x/$HOME`id`", "\"/x/\\$HOME\\`id\\`\""},
                                           {"/x\\y", "\"/x\\\\y\""},
                                           {"/100%/u", "/100%%/u"},
                                           {"/a b/50%", "\"/a b/50%%\""}})
        EXPECT_EQ(platform::desktopExecArgument(c.argument), c.exec) << c.argument;
}

TEST(ShellLinksTest, EntriesReadBackToTheirValues)
{
    testsupport::TempDir temp;
    for (const std::string folder : {"/home/u/amber_reader", "/home/u/my games/amber_reader",
                                     "/home/u/50% \"off\"/a\\b $x/amber_reader", "/home/u/棋/amber_reader"}) {
        SCOPED_TRACE(folder);
        platform::ShellLink link;
        link.name = "琥珀围棋学生版";
        link.description = "琥珀围棋学生版";
        link.target = folder + "/amber_reader_update";
        link.workingFolder = folder;
        link.icon = folder + "/amber_reader.png";
        link.categories = {"Education"};
        const std::string file = temp.file("links/琥珀围棋学生版.desktop");
        platform::writeShellLink(file, link, true);

        std::ifstream in(file);
        std::ostringstream text;
        text << in.rdbuf();
        ASSERT_TRUE(text.str().starts_with("[Desktop Entry]\n")) << text.str();
        auto values = parseEntry(text.str());
        EXPECT_EQ(values["Type"], "Application");
        EXPECT_EQ(values["Name"], link.name);
        EXPECT_EQ(values["Comment"], link.description);
        EXPECT_EQ(execArgument(values["Exec"]), link.target);
        EXPECT_EQ(values["Path"], link.workingFolder);
        EXPECT_EQ(values["Icon"], link.icon);
        EXPECT_EQ(values["Categories"], "Education;");
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms(0755));

        const auto read = platform::readShellLink(file);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->name, link.name);
        EXPECT_EQ(read->description, link.description);
        EXPECT_EQ(read->target, link.target);
        EXPECT_EQ(read->workingFolder, link.workingFolder);
        EXPECT_EQ(read->icon, link.icon);
        EXPECT_EQ(read->categories, link.categories);
    }
}

TEST(ShellLinksTest, ReadsEntriesOtherProgramsWrote)
{
    testsupport::TempDir temp;
    struct Case {
        const char* what;
        std::string text;
        std::optional<std::string> target;
    };
    const std::vector<Case> cases = {
        {"arguments, blanks and CR LF",
         "# made by hand\r\n[Desktop Entry]\r\nName[zh_CN]=x\r\nType = Application\r\n"
         "Exec = /opt/100%%/run --flag %f\r\n",
         "/opt/100%/run"},
        {"quoted with an argument", "[Desktop Entry]\nType=Application\nExec=\"/x/a b\" %U\n", "/x/a b"},
        {"another group's Exec", "[Desktop Entry]\nType=Application\n[Desktop Action new]\nExec=/y\n", std::nullopt},
        {"no application", "[Desktop Entry]\nType=Link\nExec=/y\n", std::nullopt},
        {"open quote", "[Desktop Entry]\nType=Application\nExec=\"/y\n", std::nullopt},
        {"no group", "Type=Application\nExec=/y\n", std::nullopt},
        {"too large", "[Desktop Entry]\nType=Application\nExec=/y\n" + std::string(70000, '#'), std::nullopt},
    };
    for (const Case& c : cases) {
        std::ofstream(temp.file("entry.desktop"), std::ios::binary | std::ios::trunc) << c.text;
        const auto link = platform::readShellLink(temp.file("entry.desktop"));
        EXPECT_EQ(link ? std::optional<std::string>(link->target) : std::nullopt, c.target) << c.what;
    }
    EXPECT_FALSE(platform::readShellLink(temp.file("missing.desktop")));
}

TEST(ShellLinksTest, ReplacesALinkInsteadOfWritingThroughIt)
{
    testsupport::TempDir temp;
    std::ofstream(temp.file("victim")) << "keep";
    fs::create_symlink(temp.file("victim"), temp.file("menu.desktop"));
    platform::ShellLink link;
    link.name = "程序卸载";
    link.target = "/x/uninstall";
    platform::writeShellLink(temp.file("menu.desktop"), link, false);
    EXPECT_FALSE(fs::is_symlink(temp.file("menu.desktop")));
    std::ifstream victim(temp.file("victim"));
    std::string kept;
    victim >> kept;
    EXPECT_EQ(kept, "keep");
    EXPECT_EQ(fs::status(temp.file("menu.desktop")).permissions() & fs::perms::all, fs::perms(0644));
}

}  // namespace
