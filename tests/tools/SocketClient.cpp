/*
 * Provides a small blocking HTTP/1.1 client over a loopback TCP socket for the tests. httpGet
 * opens a SocketClient, sends one GET with "Connection: close", reads until the peer closes or the
 * time runs out, and parses the bytes into an HttpReply. Received bytes collect in pending_: fill
 * appends to it, and readAll or readReply take bytes out. parseHead turns the status line and
 * headers into a status code and lower-cased header pairs. complete records whether the body
 * length matched Content-Length.
 */
#include "tests/tools/SocketClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace testsupport {

namespace {

std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Parses the head in bytes[0, headEnd); false when it is not a status line and headers.
bool parseHead(const std::string& head, HttpReply& reply) {
    std::size_t lineEnd = head.find("\r\n");
    std::string statusLine = head.substr(0, lineEnd);
    // At least 12 characters, so the three status digits at positions 9 to 11 exist: "HTTP/1.1
    // 200" is exactly 12.
    if (statusLine.rfind("HTTP/1.", 0) != 0 || statusLine.size() < 12) return false;
    reply.status = std::stoi(statusLine.substr(9, 3));
    std::size_t pos = lineEnd + 2;
    while (pos < head.size()) {
        std::size_t end = head.find("\r\n", pos);
        if (end == std::string::npos) end = head.size();
        std::string line = head.substr(pos, end - pos);
        pos = end + 2;
        // An empty line ends the headers.
        if (line.empty()) break;
        auto colon = line.find(':');
        if (colon == std::string::npos) return false;
        std::string value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.erase(0, 1);
        // Names are lower-cased here so that header() can match them against a lower-case name.
        reply.headers.emplace_back(lower(line.substr(0, colon)), value);
    }
    return true;
}

}  // namespace

std::optional<std::string> HttpReply::header(const std::string& lowerName) const {
    for (const auto& [name, value] : headers)
        if (name == lowerName) return value;
    return std::nullopt;
}

SocketClient::SocketClient(std::uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A failed connect closes the socket and leaves fd_ at -1, so every later send or read fails.
    if (fd_ >= 0 && ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

SocketClient::~SocketClient() {
    if (fd_ >= 0) ::close(fd_);
}

bool SocketClient::send(const std::string& bytes) {
    std::size_t done = 0;
    while (fd_ >= 0 && done < bytes.size()) {
        // MSG_NOSIGNAL makes a closed peer return an error instead of raising SIGPIPE. Partial
        // sends loop until all bytes are out, and EINTR retries.
        ssize_t sent = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        done += static_cast<std::size_t>(sent);
    }
    return fd_ >= 0;
}

bool SocketClient::fill(std::chrono::steady_clock::time_point deadline) {
    if (fd_ < 0) return false;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // A deadline already past ends reading; otherwise poll waits for at most the milliseconds that
    // remain.
    if (left.count() <= 0) return false;
    pollfd fds{fd_, POLLIN, 0};
    if (::poll(&fds, 1, static_cast<int>(left.count())) <= 0) return false;
    char chunk[8192];
    ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
    // A return of 0 means the peer closed the connection, which ends readAll's loop along with
    // errors.
    if (got <= 0) return false;
    pending_.append(chunk, static_cast<std::size_t>(got));
    return true;
}

std::string SocketClient::readAll(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (fill(deadline)) {
    }
    // Returns everything received and leaves the buffer empty.
    return std::exchange(pending_, {});
}

std::optional<HttpReply> SocketClient::readReply(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    std::size_t headEnd;
    while ((headEnd = pending_.find("\r\n\r\n")) == std::string::npos)
        if (!fill(deadline)) return std::nullopt;
    HttpReply reply;
    // The head keeps the last header's CRLF so parseHead can find where that line ends.
    if (!parseHead(pending_.substr(0, headEnd + 2), reply)) return std::nullopt;
    pending_.erase(0, headEnd + 4);
    // Without Content-Length the body is taken to be empty.
    std::size_t length = std::stoul(reply.header("content-length").value_or("0"));
    while (pending_.size() < length && fill(deadline)) {
    }
    std::size_t take = std::min(length, pending_.size());
    reply.body = pending_.substr(0, take);
    // complete is false when the deadline or a close cut the body short. Bytes beyond the length
    // stay in pending_.
    reply.complete = take == length;
    pending_.erase(0, take);
    return reply;
}

std::optional<HttpReply> parseReply(const std::string& bytes) {
    auto headEnd = bytes.find("\r\n\r\n");
    if (headEnd == std::string::npos) return std::nullopt;
    HttpReply reply;
    if (!parseHead(bytes.substr(0, headEnd + 2), reply)) return std::nullopt;
    reply.body = bytes.substr(headEnd + 4);
    auto length = reply.header("content-length");
    // A reply without Content-Length is never complete.
    reply.complete = length && std::stoul(*length) == reply.body.size();
    return reply;
}

std::optional<HttpReply> httpGet(std::uint16_t port, const std::string& target, const std::string& extraHeaders) {
    SocketClient client(port);
    if (!client.send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders + "Connection: close\r\n\r\n"))
        return std::nullopt;
    return parseReply(client.readAll());
}

}  // namespace testsupport
