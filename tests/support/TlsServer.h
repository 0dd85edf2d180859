#pragma once
// A local HTTPS server for tests, with a certificate authority and a server certificate for 127.0.0.1
// made afresh by the test (openssl), served by tls_server.py. Pages: "/text" answers "secure";
// "/redirect?to=ADDRESS" answers 302 to ADDRESS.

#include <string>
#include <sys/types.h>

#include "tests/support/TempDir.h"

namespace testsupport {

class TlsServer {
public:
    // Makes the certificates and starts the server; throws std::runtime_error when either fails.
    TlsServer();
    ~TlsServer();
    TlsServer(const TlsServer&) = delete;
    TlsServer& operator=(const TlsServer&) = delete;

    // "https://127.0.0.1:PORT"
    std::string baseUrl() const;
    int port() const { return port_; }
    // The PEM file of the authority that signed the server's certificate; no system store holds it.
    std::string caFile() const { return folder_.file("ca.pem"); }

private:
    void stop();

    TempDir folder_;
    pid_t pid_ = -1;
    int input_ = -1;
    int port_ = 0;
};

}  // namespace testsupport
