#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string_view>

extern char** environ;

namespace testsupport {

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const Options& options)
{
    if (argv.empty())
        throw std::runtime_error("no program to start");
    // Everything the child needs is made before the fork: between fork and exec only calls that are safe
    // in a child of a process with threads.
    // A name the options set replaces the test's own: the C library reads the first entry of a name, so
    // an entry added after it would go unseen.
    const auto setByOptions = [&options](std::string_view entry) {
        const std::string_view name = entry.substr(0, entry.find('='));
        for (const std::string& own : options.environment) {
            if (std::string_view(own).substr(0, own.find('=')) == name)
                return true;
        }
        return false;
    };
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (!setByOptions(*entry))
            environment.emplace_back(*entry);
    }
    environment.insert(environment.end(), options.environment.begin(), options.environment.end());
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<char*> env;
    for (const std::string& entry : environment)
        env.push_back(const_cast<char*>(entry.c_str()));
    env.push_back(nullptr);

    int in[2];
    int out[2];
    if (::pipe2(in, O_CLOEXEC) != 0)
        throw std::runtime_error("no pipe");
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        throw std::runtime_error("no pipe");
    }
    const struct rlimit limit = {options.fileSizeLimit.value_or(RLIM_INFINITY), options.fileSizeLimit.value_or(RLIM_INFINITY)};
    const bool limited = options.fileSizeLimit.has_value();
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(out[1], STDERR_FILENO);
        if (limited)
            ::setrlimit(RLIMIT_FSIZE, &limit);
        ::execve(args[0], args.data(), env.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];
    output_ = out[0];
    if (pid_ < 0) {
        ::close(input_);
        ::close(output_);
        throw std::runtime_error(std::string("cannot start ") + argv[0] + ": " + std::strerror(errno));
    }
}

ChildProcess::~ChildProcess()
{
    if (running())
        kill(SIGKILL);
    if (!status_ && pid_ > 0) {
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    if (input_ >= 0)
        ::close(input_);
    if (output_ >= 0)
        ::close(output_);
}

void ChildProcess::send(const std::string& line)
{
    const std::string text = line + "\n";
    // A child that has ended takes nothing; the test sees that in its status.
    const auto previous = ::signal(SIGPIPE, SIG_IGN);
    [[maybe_unused]] const ssize_t written = ::write(input_, text.data(), text.size());
    ::signal(SIGPIPE, previous);
}

void ChildProcess::readAvailable(int timeoutMs)
{
    if (output_ < 0)
        return;
    pollfd ready{output_, POLLIN, 0};
    if (::poll(&ready, 1, timeoutMs) <= 0)
        return;
    char chunk[4096];
    const ssize_t got = ::read(output_, chunk, sizeof chunk);
    if (got > 0) {
        text_.append(chunk, static_cast<std::size_t>(got));
    } else if (got == 0) {
        ::close(output_);
        output_ = -1;
    }
}

bool ChildProcess::waitForOutput(const std::string& text, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (text_.find(text) == std::string::npos && output_ >= 0 && std::chrono::steady_clock::now() < deadline)
        readAvailable(20);
    return text_.find(text) != std::string::npos;
}

const std::string& ChildProcess::output()
{
    readAvailable(0);
    return text_;
}

bool ChildProcess::running()
{
    if (status_ || pid_ <= 0)
        return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = status;
        return false;
    }
    return true;
}

void ChildProcess::kill(int signal)
{
    if (!status_ && pid_ > 0)
        ::kill(pid_, signal);
}

int ChildProcess::wait()
{
    while (output_ >= 0)
        readAvailable(100);
    if (!status_) {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        status_ = status;
    }
    return *status_;
}

}  // namespace testsupport
