#include "tests/support/TlsServer.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {

namespace {

void run(const std::string& command)
{
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0)
        throw std::runtime_error("failed: " + command);
}

// A certificate authority and a server certificate it signs, for the address 127.0.0.1 only.
void makeCertificates(const TempDir& folder)
{
    const std::string openssl = AMBER_OPENSSL;
    const auto at = [&folder](const char* name) { return "'" + folder.file(name) + "'"; };
    const std::string ecKey = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    run(openssl + " req -x509" + ecKey + " -keyout " + at("ca.key") + " -out " + at("ca.pem") +
        " -days 2 -subj '/CN=Amber Test Authority'"
        " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign");
    run(openssl + " req -new" + ecKey + " -keyout " + at("server.key") + " -out " + at("server.csr") +
        " -subj /CN=127.0.0.1");
    std::ofstream(folder.file("server.ext")) << "basicConstraints=CA:FALSE\n"
                                                "keyUsage=critical,digitalSignature\n"
                                                "extendedKeyUsage=serverAuth\n"
                                                "subjectAltName=IP:127.0.0.1\n";
    run(openssl + " x509 -req -in " + at("server.csr") + " -CA " + at("ca.pem") + " -CAkey " + at("ca.key") +
        " -CAcreateserial -days 2 -extfile " + at("server.ext") + " -out " + at("server.pem"));
}

}  // namespace

TlsServer::TlsServer()
{
    makeCertificates(folder_);
    int toServer[2];
    int fromServer[2];
    if (::pipe2(toServer, O_CLOEXEC) != 0)
        throw std::runtime_error("no pipe");
    if (::pipe2(fromServer, O_CLOEXEC) != 0) {
        ::close(toServer[0]);
        ::close(toServer[1]);
        throw std::runtime_error("no pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toServer[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromServer[1], 1);
    std::string python = AMBER_PYTHON3;
    std::string script = AMBER_TLS_SERVER_SCRIPT;
    std::string certificate = folder_.file("server.pem");
    std::string key = folder_.file("server.key");
    std::vector<char*> arguments = {python.data(), script.data(), certificate.data(), key.data(), nullptr};
    const int spawned = ::posix_spawn(&pid_, python.c_str(), &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(toServer[0]);
    ::close(fromServer[1]);
    input_ = toServer[1];
    if (spawned != 0) {
        pid_ = -1;
        ::close(fromServer[0]);
        throw std::runtime_error("cannot start " + python);
    }
    std::string line;
    char c = 0;
    while (::read(fromServer[0], &c, 1) == 1 && c != '\n')
        line.push_back(c);
    ::close(fromServer[0]);
    port_ = std::atoi(line.c_str());
    if (port_ <= 0) {
        stop();
        throw std::runtime_error("the TLS server did not start");
    }
}

TlsServer::~TlsServer()
{
    stop();
}

void TlsServer::stop()
{
    // The server ends when its input closes.
    if (input_ >= 0)
        ::close(input_);
    input_ = -1;
    if (pid_ > 0) {
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    pid_ = -1;
}

std::string TlsServer::baseUrl() const
{
    return "https://127.0.0.1:" + std::to_string(port_);
}

}  // namespace testsupport
