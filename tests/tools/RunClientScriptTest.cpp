// scripts/run-client as a new student runs it: the SMS codes the sample server sends must reach the
// terminal while the client is still open, since no phone receives them. The real script runs in a copy
// of the tree whose build is already there (install-deps and cmake stand in as no-ops), with the real
// course server and, in place of the client, a program that asks for a code and waits to see it in the
// terminal.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

void writeProgram(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Stands in for the client: asks the messaging page for a code, then waits (20 s at most) until the
// terminal shows it, as the student would, and says so.
const char* const kStudent = R"(#!/usr/bin/env python3
import os, sys, time, urllib.request
server = sys.argv[sys.argv.index('--server') + 1]
urllib.request.urlopen(server + '/duanxintz/classSendCode.php?a=13900139000', timeout=20).read()
deadline = time.time() + 20
while time.time() < deadline:
    with open(os.environ['RUN_CLIENT_TERMINAL'], encoding='utf-8', errors='replace') as terminal:
        if 'SMS code for 13900139000: ' in terminal.read():
            print('the student read the code', flush=True)
            sys.exit(0)
    time.sleep(0.05)
sys.exit(1)
)";

TEST(RunClientScript, ShowsTheSmsCodesInTheTerminalWhileTheClientRuns)
{
    testsupport::TempDir tree;
    const fs::path root = tree.path();
    writeProgram(root / "scripts/run-client", readFile(RUN_CLIENT_SCRIPT));
    writeProgram(root / "scripts/install-deps", "#!/bin/sh\nexit 0\n");
    writeProgram(root / "bin/cmake", "#!/bin/sh\nexit 0\n");
    fs::create_directories(root / "build/run/tools/server");
    fs::create_symlink(COURSE_SERVER_PROGRAM, root / "build/run/tools/server/course_server");
    writeProgram(root / "build/run/client/app/tallowcove_amber_reader_pc", kStudent);

    const fs::path terminal = root / "terminal.txt";
    const std::string command = "cd '" + root.string() + "' && PATH='" + (root / "bin").string() + "':\"$PATH\" " +
                                "RUN_CLIENT_TERMINAL='" + terminal.string() + "' timeout 120 bash scripts/run-client >'" +
                                terminal.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    const std::string shown = readFile(terminal);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown;
    EXPECT_NE(shown.find("the student read the code"), std::string::npos) << shown;
    const std::string line = "SMS code for 13900139000: ";
    const std::size_t at = shown.find(line);
    ASSERT_NE(at, std::string::npos) << shown;
    const std::string code = shown.substr(at + line.size(), 7);
    EXPECT_TRUE(code.size() == 7 && code.back() == '\n' &&
                code.find_first_not_of("0123456789") == 6)
        << shown;
    // The port line is the script's to read, not the student's.
    EXPECT_NE(shown.find_first_not_of("0123456789"), shown.find('\n')) << shown;
}

}  // namespace
