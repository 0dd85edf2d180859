#pragma once
// A program run as a child process for a test: its standard input written line by line, its standard
// output and error read together, a file-size limit set before it starts, killed or waited for. A child
// still running when the object goes is killed and reaped.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

class ChildProcess {
public:
    struct Options {
        std::vector<std::string> environment;         // NAME=VALUE over the test's own
        std::optional<std::uint64_t> fileSizeLimit;  // bytes, as "ulimit -f" sets it
    };

    // Starts argv[0] (a path) with the arguments; throws std::runtime_error when it cannot be started.
    explicit ChildProcess(const std::vector<std::string>& argv, const Options& options = Options());
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    // Writes line and a line break to the child's standard input.
    void send(const std::string& line);
    // Reads the child's output until it holds text, the child closes it or timeout passes; true when the
    // text is there.
    bool waitForOutput(const std::string& text, std::chrono::milliseconds timeout);
    // What the child has written so far (what is waiting is read first).
    const std::string& output();
    // True while the child has not ended.
    bool running();
    void kill(int signal);
    // Waits for the child to end and returns its wait status; its output is read to the end first.
    int wait();

private:
    void readAvailable(int timeoutMs);

    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string text_;
    std::optional<int> status_;
};

}  // namespace testsupport
