// The course_server program: prints its port first, serves, prints the SMS codes it sends, and ends
// cleanly on SIGTERM.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "tests/tools/SocketClient.h"

extern char** environ;

namespace {

TEST(CourseServerProgram, PrintsItsPortServesAndStopsOnTerm) {
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string program = COURSE_SERVER_PROGRAM;
    char* argv[] = {program.data(), const_cast<char*>("0"), nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);

    // Reads the output until it holds text (or two minutes pass: building the course takes a moment
    // under the sanitizers).
    std::string output;
    const auto readUntil = [&](const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (output.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd ready{out[0], POLLIN, 0};
            if (poll(&ready, 1, 1000) <= 0) continue;
            char chunk[256];
            ssize_t got = read(out[0], chunk, sizeof chunk);
            if (got <= 0) break;
            output.append(chunk, static_cast<std::size_t>(got));
        }
        return output.find(text) != std::string::npos;
    };
    // The first line: the port.
    ASSERT_TRUE(readUntil("\n")) << output;
    const int port = std::stoi(output.substr(0, output.find('\n')));
    ASSERT_GT(port, 0);
    auto reply = testsupport::httpGet(static_cast<std::uint16_t>(port), "/newrowanphp/cask/zuoye/sjdengluyz_bd.php?a=student1&b=abc123");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->body, "student1`1");
    // An SMS code reaches no phone: it is printed.
    ASSERT_TRUE(testsupport::httpGet(static_cast<std::uint16_t>(port), "/duanxintz/classSendCode.php?a=13900139000"));
    EXPECT_TRUE(readUntil("SMS code for 13900139000: ")) << output;
    close(out[0]);
    ASSERT_EQ(kill(child, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
