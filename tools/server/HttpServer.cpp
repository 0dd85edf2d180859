/*
 * Serves HTTP/1.1 over blocking-style I/O on non-blocking sockets, for test clients. start binds
 * an IPv4 listening socket and runs acceptLoop on its own thread, which gives each accepted
 * connection a thread running serveConnection. That loop reads a request head, parses it with
 * parseRequestHead, drains any Content-Length body, logs the request and asks dispatch for a
 * reply: the exact route, else the longest matching prefix route, with any Fault set for the path
 * merged in. The fault then shapes the sending: delayed, dropped, with a false status, body or
 * length, trickled, chunked or ended by close. A pipe written once by stop wakes every poll in
 * every thread; routesMutex_, logMutex_ and connectionsMutex_ guard routes and faults, the request
 * log and the connection list.
 */
#include "tools/server/HttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace server {

namespace {

using Clock = std::chrono::steady_clock;

// Lower-cases ASCII only; every byte outside A to Z, UTF-8 bytes included, passes unchanged, so
// results do not depend on the locale.
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string toLower(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), lowerAscii);
    return result;
}

// Compares without regard to ASCII case; strings of different lengths are unequal at once.
bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lowerAscii(x) == lowerAscii(y);
           });
}

// Strips only spaces and tabs from both ends; other whitespace, such as CR, is kept.
std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// A character allowed in a method or header name: printable ASCII except the separators listed.
// Space, control characters and bytes from 0x7f up are refused.
bool isTokenChar(char c) {
    auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7f) return false;
    return std::string_view("()<>@,;:\\\"/[]?={}").find(c) == std::string_view::npos;
}

// The value of one hex digit of either case, or -1 for any other character.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Parses a decimal without sign; nothing on empty text, other characters or overflow.
std::optional<std::uint64_t> parseDecimal(std::string_view text) {
    // from_chars also rejects a leading sign or blank, and requiring end to reach the last
    // character rejects "12abc". "18446744073709551616" fails as out of range.
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Reason phrases for the status codes used here; any other code gets the word "Status".
const char* reasonPhrase(int status) {
    switch (status) {
        case 200: return "OK";
        case 206: return "Partial Content";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 304: return "Not Modified";
        case 400: return "Bad Request";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 408: return "Request Timeout";
        case 413: return "Content Too Large";
        case 414: return "URI Too Long";
        case 416: return "Range Not Satisfiable";
        case 431: return "Request Header Fields Too Large";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 503: return "Service Unavailable";
        case 505: return "HTTP Version Not Supported";
        default: return "Status";
    }
}

enum class Wait { Ready, TimedOut, Stopped, Failed };

// Waits until fd is ready for events, the wake pipe turns readable (stop) or the deadline passes.
Wait waitFor(int fd, short events, int wakeFd, Clock::time_point deadline) {
    for (;;) {
        // The time left is rounded up to whole milliseconds, so a deadline 0.3 ms away still waits
        // 1 ms instead of polling at 0. A deadline already passed becomes 0, and poll then only
        // checks.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left < 0) left = 0;
        pollfd fds[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
        // The timeout is capped at 1,000,000 ms so it fits poll's int argument; a longer wait
        // simply loops.
        int ready = ::poll(fds, 2, static_cast<int>(std::min<long long>(left, 1000 * 1000)));
        if (ready < 0) {
            // An interrupted poll retries with the time left; any other poll error reports Failed.
            if (errno == EINTR) continue;
            return Wait::Failed;
        }
        // The wake pipe is checked first, so a stop wins even when fd is ready at the same moment.
        if (fds[1].revents != 0) return Wait::Stopped;
        // Hang-up and error count as ready, so the recv or send that follows meets the condition
        // and reports it.
        if (fds[0].revents & (events | POLLHUP | POLLERR)) return Wait::Ready;
        // poll can return with nothing of interest; TimedOut is reported only when nothing was
        // ready and the deadline has truly passed.
        if (ready == 0 && Clock::now() >= deadline) return Wait::TimedOut;
    }
}

// Pauses for a while, or until stop; false when stopped.
bool pause(int wakeFd, std::chrono::milliseconds duration) {
    // Only the wake pipe is polled, so any readiness means stop.
    pollfd fds[1] = {{wakeFd, POLLIN, 0}};
    auto deadline = Clock::now() + duration;
    for (;;) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // Returns true once the whole duration has passed; a zero or negative duration returns
        // true on the first pass.
        if (left <= 0) return true;
        int ready = ::poll(fds, 1, static_cast<int>(std::min<long long>(left, 1000 * 1000)));
        if (ready > 0) return false;
        // EINTR loops with the time left; any other poll error is treated as a stop.
        if (ready < 0 && errno != EINTR) return false;
    }
}

// Waits until stop, for as long as it takes.
void waitForStop(int wakeFd) {
    // A timeout of -1 waits without limit; the loop repeats on an interrupted call.
    pollfd fds[1] = {{wakeFd, POLLIN, 0}};
    while (::poll(fds, 1, -1) <= 0) {
    }
}

// Blocking-style send and receive over a non-blocking socket. Every wait goes through waitFor with
// the wake pipe, so both calls end early when the server stops.
class ConnectionIo {
public:
    ConnectionIo(int fd, int wakeFd, const HttpServerLimits& limits) : fd_(fd), wakeFd_(wakeFd), limits_(limits) {}

    // Sends all bytes; false when the peer is gone, the server stops or a write makes no progress in time.
    bool sendAll(std::string_view bytes) {
        while (!bytes.empty()) {
            // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; the failure comes back as -1
            // instead.
            ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent > 0) {
                bytes.remove_prefix(static_cast<std::size_t>(sent));
                continue;
            }
            if (sent < 0 && errno == EINTR) continue;
            // A full send buffer waits for room. Each wait gets a fresh writeTimeout, so the limit
            // applies to each stall and not to the whole send.
            if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (waitFor(fd_, POLLOUT, wakeFd_, Clock::now() + limits_.writeTimeout) != Wait::Ready) return false;
                continue;
            }
            // A send returning 0, or any other error, ends the send as failed.
            return false;
        }
        return true;
    }

    // Reads what is there (after waiting until the deadline) into buffer, at most room bytes.
    enum class Read { Data, Closed, TimedOut, Stopped };
    Read readSome(std::string& buffer, std::size_t room, Clock::time_point deadline) {
        char chunk[4096];
        for (;;) {
            Wait wait = waitFor(fd_, POLLIN, wakeFd_, deadline);
            if (wait == Wait::Stopped) return Read::Stopped;
            if (wait == Wait::TimedOut) return Read::TimedOut;
            if (wait == Wait::Failed) return Read::Closed;
            // Reads no more than room bytes and no more than the 4096-byte chunk, but at least one
            // byte. A room of 0 therefore still reads instead of asking recv for nothing, which
            // would return 0 and look like a close.
            std::size_t want = std::min(sizeof chunk, std::max<std::size_t>(room, 1));
            ssize_t got = ::recv(fd_, chunk, want, 0);
            if (got > 0) {
                buffer.append(chunk, static_cast<std::size_t>(got));
                return Read::Data;
            }
            // recv returning 0 means the peer has closed its side.
            if (got == 0) return Read::Closed;
            // Readiness can be spurious on a non-blocking socket, so EAGAIN goes back to waiting
            // under the same deadline.
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            return Read::Closed;
        }
    }

private:
    int fd_;
    int wakeFd_;
    // A reference, so the limits object must outlive this ConnectionIo; here it is the server's
    // limits_ member.
    const HttpServerLimits& limits_;
};

// A reply head with an explicit Content-Length, which can differ from the body actually sent when
// a fault declares a false length. For example, 404 with body "Not Found" gives "HTTP/1.1 404 Not
// Found" and Content-Length: 9, then the response's own headers, the Connection line and the blank
// line.
std::string headBytes(int status, const HttpResponse& response, std::uint64_t contentLength, bool keepAlive) {
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reasonPhrase(status) + "\r\n";
    // The Content-Type line appears only when the response names a type.
    if (!response.contentType.empty()) head += "Content-Type: " + response.contentType + "\r\n";
    head += "Content-Length: " + std::to_string(contentLength) + "\r\n";
    for (const auto& [name, value] : response.headers) head += name + ": " + value + "\r\n";
    head += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    head += "\r\n";
    return head;
}

// The head of a reply whose body carries no length: chunked, or ended by closing the connection.
std::string unlengthedHead(int status, const HttpResponse& response, bool chunked, bool keepAlive) {
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reasonPhrase(status) + "\r\n";
    if (!response.contentType.empty()) head += "Content-Type: " + response.contentType + "\r\n";
    // Without the chunked header, the body runs until the server closes the connection.
    if (chunked) head += "Transfer-Encoding: chunked\r\n";
    for (const auto& [name, value] : response.headers) head += name + ": " + value + "\r\n";
    head += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    head += "\r\n";
    return head;
}

// One chunk of a chunked body; an empty piece is the last chunk.
std::string chunkBytesOf(std::string_view piece) {
    char size[32];
    // The size is written in hex: a 26-byte piece starts with "1a\r\n", and the empty piece yields
    // "0\r\n\r\n", which ends the body.
    std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
    return std::string(size) + std::string(piece) + "\r\n";
}

// An error reply whose body is its reason phrase, for example "Method Not Allowed" for 405, with
// no content type.
HttpResponse errorResponse(int status) {
    HttpResponse response;
    response.status = status;
    response.body = reasonPhrase(status);
    return response;
}

}  // namespace

// Parses a head, up to and including its blank line, into the request, the keep-alive choice and
// the body length. Lines may end in LF or CRLF. On the first problem it returns at once with error
// set to the status to send (400, 413, 431, 501 or 505), and later fields stay unset.
RequestHead parseRequestHead(std::string_view head, const HttpServerLimits& limits) {
    RequestHead parsed;
    std::vector<std::string_view> lines;
    while (!head.empty()) {
        auto end = head.find('\n');
        std::string_view line = head.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        head.remove_prefix(end + 1);
    }
    if (lines.empty()) {
        parsed.error = 400;
        return parsed;
    }

    // Method, target and version; a target with blanks inside (values sent unescaped) is kept whole.
    std::string_view requestLine = lines.front();
    // The method ends at the first blank and the version starts after the last blank, so "GET /a b
    // HTTP/1.1" has the target "/a b". A request line with fewer than two blanks is a 400.
    auto firstBlank = requestLine.find(' ');
    auto lastBlank = requestLine.rfind(' ');
    if (firstBlank == std::string_view::npos || firstBlank == lastBlank) {
        parsed.error = 400;
        return parsed;
    }
    std::string_view method = requestLine.substr(0, firstBlank);
    std::string_view version = requestLine.substr(lastBlank + 1);
    std::string_view target = trimBlanks(requestLine.substr(firstBlank + 1, lastBlank - firstBlank - 1));
    if (method.empty() || !std::all_of(method.begin(), method.end(), isTokenChar) || target.empty()) {
        parsed.error = 400;
        return parsed;
    }
    // Only 1.0 and 1.1 are served: "HTTP/2.0" gets 505, and a version not starting with "HTTP/"
    // gets 400.
    if (version != "HTTP/1.1" && version != "HTTP/1.0") {
        parsed.error = version.starts_with("HTTP/") ? 505 : 400;
        return parsed;
    }
    // Control characters in the target, tab included, and DEL are refused; bytes from 0x80 up
    // pass.
    for (char c : target) {
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            parsed.error = 400;
            return parsed;
        }
    }
    HttpRequest& request = parsed.request;
    request.method = std::string(method);
    request.target = std::string(target);
    std::string_view location = target;
    if (location.starts_with("http://") || location.starts_with("https://")) {
        auto authority = location.find("://") + 3;
        auto pathStart = location.find('/', authority);
        location = pathStart == std::string_view::npos ? std::string_view("/") : location.substr(pathStart);
    }
    if (!location.starts_with('/')) {
        parsed.error = 400;
        return parsed;
    }
    auto question = location.find('?');
    // Only the path is percent-decoded here; the raw query is kept as sent, and parseQuery decodes
    // it item by item.
    request.path = percentDecode(location.substr(0, question));
    if (question != std::string_view::npos) {
        request.rawQuery = std::string(location.substr(question + 1));
        request.queryItems = parseQuery(request.rawQuery);
    }

    bool http10 = version == "HTTP/1.0";
    // HTTP/1.1 defaults to keep-alive and HTTP/1.0 to close; the Connection header below can
    // change either.
    parsed.keepAlive = !http10;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        // The first empty line ends the headers, and anything after it is ignored.
        if (line.empty()) break;
        if (line.front() == ' ' || line.front() == '\t') {
            parsed.error = 400;  // folded header lines are obsolete and ambiguous
            return parsed;
        }
        auto colon = line.find(':');
        if (colon == 0 || colon == std::string_view::npos) {
            parsed.error = 400;
            return parsed;
        }
        std::string_view name = line.substr(0, colon);
        if (!std::all_of(name.begin(), name.end(), isTokenChar)) {
            parsed.error = 400;
            return parsed;
        }
        // The count is checked before each header is added, so exactly maxHeaderCount headers pass
        // and one more gives 431.
        if (request.headers.size() >= limits.maxHeaderCount) {
            parsed.error = 431;
            return parsed;
        }
        // Names are stored in lower case and values without surrounding blanks. Repeated names are
        // all kept, and header() returns the first of them.
        request.headers.emplace_back(toLower(name), std::string(trimBlanks(line.substr(colon + 1))));
    }

    if (auto connection = request.header("connection")) {
        std::string value = toLower(*connection);
        // Both checks look for a substring: any value containing "close" ends keep-alive, and for
        // HTTP/1.0 a value containing "keep-alive" then turns it back on.
        if (value.find("close") != std::string::npos) parsed.keepAlive = false;
        if (http10 && value.find("keep-alive") != std::string::npos) parsed.keepAlive = true;
    }
    // Request bodies are accepted only with Content-Length; any Transfer-Encoding header, whatever
    // its value, gets 501.
    if (request.header("transfer-encoding")) {
        parsed.error = 501;
        return parsed;
    }
    if (auto length = request.header("content-length")) {
        auto value = parseDecimal(*length);
        if (!value) {
            parsed.error = 400;
            return parsed;
        }
        // A declared body over maxRequestBody is refused with 413 before any of it is read.
        if (*value > limits.maxRequestBody) {
            parsed.error = 413;
            return parsed;
        }
        parsed.bodyLength = static_cast<std::size_t>(*value);
    }
    return parsed;
}

// Returns the offset just past the empty line that ends the head, or npos while that line has not
// arrived; both "\n\n" and "\n\r\n" count. For "GET / HTTP/1.1\r\n\r\n" (18 bytes), the first LF
// is at 15 and is followed by CR LF, so the result is 18.
std::size_t findHeadEnd(std::string_view buffer) {
    for (std::size_t i = buffer.find('\n'); i != std::string_view::npos; i = buffer.find('\n', i + 1)) {
        if (i + 1 < buffer.size() && buffer[i + 1] == '\n') return i + 2;
        if (i + 2 < buffer.size() && buffer[i + 1] == '\r' && buffer[i + 2] == '\n') return i + 3;
    }
    return std::string_view::npos;
}

// Turns each "%" followed by two hex digits into that byte, so "a%20b" becomes "a b". A "%"
// without two hex digits after it, as in "100%" or "%zz", stays as it is, and "+" is not turned
// into a space.
std::string percentDecode(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            result.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
        } else {
            result.push_back(text[i]);
        }
    }
    return result;
}

// Splits on "&" and then on the first "=", decoding both sides and keeping the order.
// "a=1&&b&c=x%3Dy" gives (a, 1), (b, "") and (c, x=y); the empty item is skipped.
std::vector<std::pair<std::string, std::string>> parseQuery(std::string_view rawQuery) {
    std::vector<std::pair<std::string, std::string>> items;
    while (!rawQuery.empty()) {
        auto amp = rawQuery.find('&');
        std::string_view item = rawQuery.substr(0, amp);
        if (!item.empty()) {
            auto equals = item.find('=');
            if (equals == std::string_view::npos)
                items.emplace_back(percentDecode(item), std::string());
            else
                items.emplace_back(percentDecode(item.substr(0, equals)), percentDecode(item.substr(equals + 1)));
        }
        if (amp == std::string_view::npos) break;
        rawQuery.remove_prefix(amp + 1);
    }
    return items;
}

// The value of the first query item with exactly this name, matched with case; an item given
// without "=" yields an empty string.
std::optional<std::string> HttpRequest::query(std::string_view name) const {
    for (const auto& [itemName, value] : queryItems)
        if (itemName == name) return value;
    return std::nullopt;
}

// Looks up the first header with this name, without regard to case.
std::optional<std::string> HttpRequest::header(std::string_view name) const {
    for (const auto& [headerName, value] : headers)
        if (equalsIgnoreCase(headerName, name)) return value;
    return std::nullopt;
}

namespace {

// "bytes=N-" or "bytes=N-M" as (N, M or nothing); nothing for other forms.
std::optional<std::pair<std::uint64_t, std::optional<std::uint64_t>>> parseRange(const HttpRequest& request) {
    // Only a single range with a start is understood. "bytes=100-" gives (100, nothing) and
    // "bytes=100-199" gives (100, 199). Suffix forms such as "bytes=-500", lists with commas,
    // other units and an end below the start all give nothing.
    auto value = request.header("range");
    if (!value) return std::nullopt;
    std::string_view text = trimBlanks(*value);
    // The unit "bytes=" matches in any case, and blanks are allowed around the numbers.
    if (text.size() < 6 || !equalsIgnoreCase(text.substr(0, 6), "bytes=")) return std::nullopt;
    text = trimBlanks(text.substr(6));
    auto dash = text.find('-');
    if (dash == std::string_view::npos || text.find(',') != std::string_view::npos) return std::nullopt;
    auto start = parseDecimal(trimBlanks(text.substr(0, dash)));
    if (!start) return std::nullopt;
    std::string_view last = trimBlanks(text.substr(dash + 1));
    if (last.empty()) return std::make_pair(*start, std::optional<std::uint64_t>());
    auto end = parseDecimal(last);
    if (!end || *end < *start) return std::nullopt;
    return std::make_pair(*start, end);
}

}  // namespace

// Each of the two accessors parses the Range header again on every call.
std::optional<std::uint64_t> HttpRequest::rangeStart() const {
    auto range = parseRange(*this);
    if (!range) return std::nullopt;
    return range->first;
}

std::optional<std::uint64_t> HttpRequest::rangeEnd() const {
    auto range = parseRange(*this);
    if (!range) return std::nullopt;
    return range->second;
}

// Fields that other sets override this one's, field by field, and fields other leaves unset keep
// their values. dropConnection can only be turned on. The trickle size and delay are taken
// together when other trickles, and a framing other than Length brings its chunk size with it.
void Fault::mergeFrom(const Fault& other) {
    if (other.status) status = other.status;
    if (other.body) body = other.body;
    if (other.stall) stall = other.stall;
    if (other.dropConnection) dropConnection = true;
    if (other.truncateBody) truncateBody = other.truncateBody;
    if (other.contentLength) contentLength = other.contentLength;
    if (other.trickleBytes > 0) {
        trickleBytes = other.trickleBytes;
        trickleDelay = other.trickleDelay;
    }
    if (other.framing != Framing::Length) {
        framing = other.framing;
        chunkBytes = other.chunkBytes;
    }
}

// A plain reply with the given status and body and no content type.
HttpResponse HttpResponse::text(std::string bytes, int status) {
    HttpResponse response;
    response.status = status;
    response.body = std::move(bytes);
    return response;
}

HttpResponse HttpResponse::file(const HttpRequest& request, std::string bytes, std::string contentType) {
    HttpResponse response;
    response.contentType = std::move(contentType);
    response.headers.emplace_back("Accept-Ranges", "bytes");
    auto range = parseRange(request);
    if (!range) {
        response.body = std::move(bytes);
        return response;
    }
    const std::uint64_t size = bytes.size();
    // For an empty file every start is at or past the end, so any range gets 416.
    if (range->first >= size) {
        response.status = 416;
        response.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
        return response;
    }
    // An end past the file is clamped to its last byte.
    std::uint64_t last = std::min<std::uint64_t>(range->second.value_or(size - 1), size - 1);
    response.status = 206;
    response.headers.emplace_back("Content-Range", "bytes " + std::to_string(range->first) + "-" +
                                                       std::to_string(last) + "/" + std::to_string(size));
    response.body = bytes.substr(static_cast<std::size_t>(range->first),
                                 static_cast<std::size_t>(last - range->first + 1));
    return response;
}

HttpServer::HttpServer(HttpServerLimits limits) : limits_(limits) {}

// Destroying a running server stops it and joins all its threads.
HttpServer::~HttpServer() { stop(); }

// A later route for the same path replaces the earlier one.
void HttpServer::route(std::string path, HttpHandler handler) {
    std::lock_guard lock(routesMutex_);
    routes_[std::move(path)] = std::move(handler);
}

// A prefix registered again replaces its handler; new prefixes are added, and dispatch picks the
// longest one that matches.
void HttpServer::routePrefix(std::string prefix, HttpHandler handler) {
    std::lock_guard lock(routesMutex_);
    for (auto& [existing, existingHandler] : prefixRoutes_) {
        if (existing == prefix) {
            existingHandler = std::move(handler);
            return;
        }
    }
    prefixRoutes_.emplace_back(std::move(prefix), std::move(handler));
}

// Faults are keyed by exact path and apply whether an exact route or a prefix route serves that
// path.
void HttpServer::setFault(std::string path, Fault fault) {
    std::lock_guard lock(routesMutex_);
    faults_[std::move(path)] = std::move(fault);
}

void HttpServer::clearFaults() {
    std::lock_guard lock(routesMutex_);
    faults_.clear();
}

// Built from port_, so it is meaningful only after start.
std::string HttpServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

// Returns a copy of the log, oldest first, so callers can read it while connection threads keep
// adding to it.
std::vector<HttpRequest> HttpServer::requests() const {
    std::lock_guard lock(logMutex_);
    return {log_.begin(), log_.end()};
}

void HttpServer::clearRequests() {
    std::lock_guard lock(logMutex_);
    log_.clear();
}

// Binds host:port and starts the accept thread, returning the bound port, which is also kept in
// port_. Port 0 lets the system choose. Throws when already running or on any socket failure,
// closing whatever it had opened.
std::uint16_t HttpServer::start(std::uint16_t port, const std::string& host) {
    if (acceptThread_.joinable()) throw std::runtime_error("server already running");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1)
        throw std::runtime_error("not an IPv4 address: " + host);

    int pipeFds[2];
    // The wake pipe: stop writes into it, and every poll in every thread includes its read end.
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("pipe failed");
    // The socket is non-blocking, so no accept, recv or send can hang across a stop; all waiting
    // goes through poll.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    auto fail = [&](const std::string& what) {
        std::string reason = what + ": " + std::strerror(errno);
        if (fd >= 0) ::close(fd);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        throw std::runtime_error(reason);
    };
    if (fd < 0) fail("socket");
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) fail("bind");
    if (::listen(fd, 64) != 0) fail("listen");
    socklen_t length = sizeof address;
    // getsockname reads back the port actually bound, which differs from port when port is 0.
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) fail("getsockname");

    listenFd_ = fd;
    wakeRead_ = pipeFds[0];
    wakeWrite_ = pipeFds[1];
    port_ = ntohs(address.sin_port);
    // Reset so that a stopped server can start again; stop closed the old pipe, and this call made
    // a new one.
    stopping_ = false;
    acceptThread_ = std::thread([this] { acceptLoop(); });
    return port_;
}

// Does nothing when the server is not running. Otherwise it wakes every thread and joins the
// accept thread first, so no connection is added while the connection threads are joined. Last, it
// closes the listening socket and both ends of the pipe.
void HttpServer::stop() {
    if (!acceptThread_.joinable()) return;
    stopping_ = true;
    // The byte is never read: the pipe stays readable, so every wait of every thread sees the stop.
    char byte = 1;
    while (::write(wakeWrite_, &byte, 1) < 0 && errno == EINTR) {
    }
    acceptThread_.join();
    {
        std::lock_guard lock(connectionsMutex_);
        for (auto& connection : connections_)
            if (connection->thread.joinable()) connection->thread.join();
        connections_.clear();
    }
    ::close(listenFd_);
    ::close(wakeRead_);
    ::close(wakeWrite_);
    listenFd_ = wakeRead_ = wakeWrite_ = -1;
}

// Joins and removes connections whose thread has set done. done is the thread's last step, after
// its socket is closed, so the join returns promptly.
void HttpServer::reapFinished() {
    std::lock_guard lock(connectionsMutex_);
    for (auto it = connections_.begin(); it != connections_.end();) {
        if ((*it)->done) {
            if ((*it)->thread.joinable()) (*it)->thread.join();
            it = connections_.erase(it);
        } else {
            ++it;
        }
    }
}

// Runs on the accept thread until stop. Every pass, at least once each 200 ms, first reaps
// finished connections, so the count checked against maxConnections reflects live ones only.
void HttpServer::acceptLoop() {
    while (!stopping_) {
        try {
            Wait wait = waitFor(listenFd_, POLLIN, wakeRead_, Clock::now() + std::chrono::milliseconds(200));
            reapFinished();
            if (wait == Wait::Stopped) break;
            if (wait != Wait::Ready) continue;
            // The accepted socket is non-blocking like the listener, as ConnectionIo expects.
            int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0) continue;
            std::lock_guard lock(connectionsMutex_);
            if (connections_.size() >= limits_.maxConnections) {
                // Over the cap: refuse plainly rather than queue without bound.
                static constexpr std::string_view busy =
                    "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
                (void)::send(fd, busy.data(), busy.size(), MSG_NOSIGNAL);
                ::close(fd);
                continue;
            }
            // Each Connection is held by a unique_ptr, so its address stays fixed as the list
            // grows and shrinks. The reference given to the thread therefore stays valid until
            // reapFinished or stop removes the entry after joining.
            auto connection = std::make_unique<Connection>();
            connection->fd = fd;
            Connection& ref = *connection;
            connections_.push_back(std::move(connection));
            // The thread starts while connectionsMutex_ is held; serveConnection does not take
            // that lock, so the new thread runs without waiting for it.
            ref.thread = std::thread([this, &ref] { serveConnection(ref); });
        } catch (...) {
            // A failure to take one connection (no thread to spare) must not end the server.
        }
    }
}

// Only GET and HEAD are routed; other methods get 405 with an Allow header. The handler and the
// fault are picked under routesMutex_, but the handler is called outside the lock. A missing
// handler gives 404 and a throwing one gives 500.
HttpResponse HttpServer::dispatch(const HttpRequest& request) {
    if (request.method != "GET" && request.method != "HEAD") {
        HttpResponse response = errorResponse(405);
        response.headers.emplace_back("Allow", "GET, HEAD");
        return response;
    }
    HttpHandler handler;
    Fault fault;
    {
        std::lock_guard lock(routesMutex_);
        if (auto exact = routes_.find(request.path); exact != routes_.end()) {
            handler = exact->second;
        } else {
            std::size_t best = 0;
            for (const auto& [prefix, prefixHandler] : prefixRoutes_) {
                // With ">=", an empty prefix matches any path as a catch-all of length 0, and each
                // longer match replaces a shorter one.
                if (request.path.starts_with(prefix) && prefix.size() >= best) {
                    best = prefix.size();
                    handler = prefixHandler;
                }
            }
        }
        if (auto found = faults_.find(request.path); found != faults_.end()) fault = found->second;
    }
    HttpResponse response;
    try {
        response = handler ? handler(request) : errorResponse(404);
    } catch (...) {
        response = errorResponse(500);
    }
    // The path's fault overrides what the handler set, field by field; it applies to 404 and 500
    // replies too.
    response.fault.mergeFrom(fault);
    return response;
}

// Serves requests on one connection in turn until the client or a fault ends it, an error reply
// goes out, or the server stops. It then shuts the socket down, closes it and sets done. Bytes
// after one request's body stay in buffer and begin the next request, so pipelined requests are
// kept.
void HttpServer::serveConnection(Connection& connection) {
    const int fd = connection.fd;
    try {
        ConnectionIo io(fd, wakeRead_, limits_);
        std::string buffer;
        bool open = true;
        while (open && !stopping_) {
            // The head of the next request.
            const auto deadline = Clock::now() + limits_.readTimeout;
            std::size_t headEnd = std::string::npos;
            int early = 0;
            for (;;) {
                headEnd = findHeadEnd(buffer);
                if (headEnd != std::string::npos) break;
                // With no line end yet, a buffer longer than maxRequestLine already proves the
                // request line too long, so 414 goes out without waiting for the rest.
                if (buffer.find('\n') == std::string::npos && buffer.size() > limits_.maxRequestLine) {
                    early = 414;
                    break;
                }
                if (buffer.size() > limits_.maxHeaderBytes) {
                    early = 431;
                    break;
                }
                // The room is maxHeaderBytes + 1 - size, which is at least 1 here because the size
                // was just checked. The buffer can thus grow one byte past the limit and trigger
                // 431 on the next pass.
                auto read = io.readSome(buffer, limits_.maxHeaderBytes + 1 - buffer.size(), deadline);
                if (read == ConnectionIo::Read::Data) continue;
                // A timeout with part of a head read gets 408. An idle keep-alive connection that
                // times out with nothing read, a close or a stop simply ends.
                if (read == ConnectionIo::Read::TimedOut && !buffer.empty()) early = 408;
                break;
            }
            if (headEnd == std::string::npos) {
                if (early != 0) {
                    HttpResponse response = errorResponse(early);
                    io.sendAll(headBytes(early, response, response.body.size(), false) + response.body);
                }
                break;
            }
            // One read can bring a complete head that is still over the limits, so they are
            // checked again. A head longer than maxHeaderBytes gives 431, and a first line longer
            // than maxRequestLine gives 414.
            if (headEnd > limits_.maxHeaderBytes || buffer.find('\n') > limits_.maxRequestLine) {
                int status = headEnd > limits_.maxHeaderBytes ? 431 : 414;
                HttpResponse response = errorResponse(status);
                io.sendAll(headBytes(status, response, response.body.size(), false) + response.body);
                break;
            }

            RequestHead parsed = parseRequestHead(std::string_view(buffer).substr(0, headEnd), limits_);
            // Removes the head, leaving any body and later requests at the front of buffer.
            buffer.erase(0, headEnd);
            // Every error reply is sent with Connection: close and ends the connection.
            if (parsed.error != 0) {
                HttpResponse response = errorResponse(parsed.error);
                io.sendAll(headBytes(parsed.error, response, response.body.size(), false) + response.body);
                break;
            }
            // A body sent with a request is read and dropped.
            while (buffer.size() < parsed.bodyLength) {
                // Reads only what the body still lacks; a timeout, close or stop while reading it
                // ends the connection with no reply.
                auto read = io.readSome(buffer, parsed.bodyLength - buffer.size(), deadline);
                if (read != ConnectionIo::Read::Data) {
                    open = false;
                    break;
                }
            }
            if (!open) break;
            buffer.erase(0, parsed.bodyLength);

            HttpRequest& request = parsed.request;
            char peer[INET_ADDRSTRLEN] = {};
            sockaddr_in address{};
            socklen_t length = sizeof address;
            // The peer is recorded as "a.b.c.d:port"; when getpeername fails it reads ":0".
            if (::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
                ::inet_ntop(AF_INET, &address.sin_addr, peer, sizeof peer);
            request.peer = std::string(peer) + ":" + std::to_string(ntohs(address.sin_port));
            {
                std::lock_guard lock(logMutex_);
                // The log keeps at most maxLoggedRequests entries and drops the oldest first.
                log_.push_back(request);
                while (log_.size() > limits_.maxLoggedRequests) log_.pop_front();
            }

            HttpResponse response = dispatch(request);
            const Fault& fault = response.fault;
            // A stall of zero or less holds the request without a reply until stop, then closes. A
            // positive stall delays the reply, and a stop during it closes with no reply.
            if (fault.stall) {
                if (fault.stall->count() <= 0) {
                    waitForStop(wakeRead_);
                    break;
                }
                if (!pause(wakeRead_, *fault.stall)) break;
            }
            // dropConnection closes the connection after any stall, sending nothing.
            if (fault.dropConnection) break;

            const int status = fault.status.value_or(response.status);
            const std::string& body = fault.body ? *fault.body : response.body;
            // Keep-alive is dropped when the body is cut short or a length is forced, because the
            // client could then not tell where the next reply begins.
            const bool keepAlive = parsed.keepAlive && !fault.truncateBody && !fault.contentLength;
            const std::uint64_t declared = fault.contentLength.value_or(body.size());
            // A HEAD reply sends the head, declaring the length of the body it would have, and no
            // body.
            std::string_view toSend = request.method == "HEAD" ? std::string_view() : std::string_view(body);
            // truncateBody sends only the first n bytes while the head still declares the full
            // length. A 1000-byte body with truncateBody 100 announces 1000 and sends 100.
            if (fault.truncateBody) toSend = toSend.substr(0, std::min(toSend.size(), *fault.truncateBody));

            // Chunked or close-ended framing applies only to requests other than HEAD; a HEAD
            // takes the Length path.
            if (fault.framing != Fault::Framing::Length && request.method != "HEAD") {
                // Replies without a length: the client learns the end from the last chunk or the close.
                const bool chunked = fault.framing == Fault::Framing::Chunked;
                // Only a complete chunked reply to a keep-alive request leaves the connection
                // open; a close-ended body can end only by closing.
                const bool staysOpen = chunked && parsed.keepAlive && !fault.truncateBody;
                if (!io.sendAll(unlengthedHead(status, response, chunked, staysOpen))) break;
                // The body goes out in pieces of chunkBytes, at least 1: a 10-byte body with
                // chunkBytes 4 goes as chunks of 4, 4 and 2, then "0\r\n\r\n". Each piece first
                // waits trickleDelay when that is positive.
                const std::size_t pieceBytes = std::max<std::size_t>(fault.chunkBytes, 1);
                while (open && !toSend.empty()) {
                    if (fault.trickleDelay.count() > 0 && !pause(wakeRead_, fault.trickleDelay)) open = false;
                    std::string_view piece = toSend.substr(0, pieceBytes);
                    if (open && !io.sendAll(chunked ? std::string_view(chunkBytesOf(piece)) : piece)) open = false;
                    toSend.remove_prefix(piece.size());
                }
                // On the closing path, a complete chunked body still gets its last chunk; a
                // truncated one is left without it, so the client sees the body end unfinished.
                if (!open || !staysOpen) {
                    if (open && chunked && !fault.truncateBody) io.sendAll(chunkBytesOf({}));
                    break;
                }
                // The last chunk ends this reply, and the loop goes on to read the next request.
                if (!io.sendAll(chunkBytesOf({}))) break;
                continue;
            }
            if (!io.sendAll(headBytes(status, response, declared, keepAlive))) break;
            // Trickling pauses for trickleDelay before each piece of trickleBytes, the first piece
            // included. A 10-byte body with trickleBytes 4 goes as 4, 4 and 2 bytes after three
            // pauses. A stop or a failed send ends the connection.
            if (fault.trickleBytes > 0) {
                while (!toSend.empty()) {
                    if (!pause(wakeRead_, fault.trickleDelay)) {
                        open = false;
                        break;
                    }
                    std::size_t piece = std::min(toSend.size(), fault.trickleBytes);
                    if (!io.sendAll(toSend.substr(0, piece))) {
                        open = false;
                        break;
                    }
                    toSend.remove_prefix(piece);
                }
            } else if (!io.sendAll(toSend)) {
                break;
            }
            // HTTP/1.0 without keep-alive, Connection: close, or a truncating or length fault ends
            // the connection after this reply.
            if (!keepAlive) break;
        }
    } catch (...) {
        // The connection ends; the server goes on.
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
    // Set last, after the socket is closed, so reapFinished joins only a thread that is about to
    // return.
    connection.done = true;
}

}  // namespace server
