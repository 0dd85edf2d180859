#pragma once
// A plain blocking socket client for server tests: sends bytes as given and reads the reply, so tests can
// send what no well-behaved HTTP library would.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct HttpReply {
    int status = 0;
    std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
    std::string body;      // what followed the head
    bool complete = false;  // the body has the length that Content-Length declared

    std::optional<std::string> header(const std::string& lowerName) const;
};

class SocketClient {
public:
    explicit SocketClient(std::uint16_t port);
    ~SocketClient();
    SocketClient(const SocketClient&) = delete;
    SocketClient& operator=(const SocketClient&) = delete;

    bool send(const std::string& bytes);
    // Everything until the server closes, or until the time-out passes.
    std::string readAll(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // One reply: the head and Content-Length bytes of body (fewer when the connection ends first).
    std::optional<HttpReply> readReply(std::chrono::milliseconds timeout = std::chrono::seconds(10));

private:
    bool fill(std::chrono::steady_clock::time_point deadline);
    int fd_ = -1;
    std::string pending_;
};

// Parses a whole reply read up to the close.
std::optional<HttpReply> parseReply(const std::string& bytes);

// GET target with "Connection: close" and any extra header lines (each ending in CR LF).
std::optional<HttpReply> httpGet(std::uint16_t port, const std::string& target, const std::string& extraHeaders = {});

}  // namespace testsupport
