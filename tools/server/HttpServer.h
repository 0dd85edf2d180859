#pragma once
// A small HTTP/1.1 server for tests and the sample course: loopback only by default, one accept thread
// and one thread per connection (bounded), exact-path routes, and faults that a test can inject into
// any reply (stall, early close, wrong length, any status, slow trickle). Requests are read with caps on
// every size; no input can make it allocate without bound or block stop().

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace server {

struct HttpRequest {
    std::string method;
    std::string target;    // as sent
    std::string path;      // percent-decoded, without the query
    std::string rawQuery;  // as sent, after the first "?"
    // Query items in order, names and values percent-decoded where a valid %XX stands; anything else
    // (a lone "%", a "+", raw non-ASCII bytes) is kept as sent, since clients append values unescaped.
    std::vector<std::pair<std::string, std::string>> queryItems;
    std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
    std::string peer;

    // First value of a query item, or nothing when the name is absent.
    std::optional<std::string> query(std::string_view name) const;
    // First value of a header (name in any case), or nothing.
    std::optional<std::string> header(std::string_view name) const;
    // The start offset of a "Range: bytes=N-" or "bytes=N-M" header; nothing for other forms.
    std::optional<std::uint64_t> rangeStart() const;
    // The last offset of a "bytes=N-M" range; nothing for "bytes=N-".
    std::optional<std::uint64_t> rangeEnd() const;
};

// What can go wrong with a reply on purpose. Fields that are set override the normal reply. Every field
// has an initializer, so designated initializers may name only what a test changes.
struct Fault {
    std::optional<int> status{};       // send this status code
    std::optional<std::string> body{};  // send this body
    // Hold the connection without a byte of reply for this long (zero: until the server stops), then
    // reply as usual.
    std::optional<std::chrono::milliseconds> stall{};
    bool dropConnection = false;                    // close without any reply
    std::optional<std::size_t> truncateBody{};       // send only this many body bytes, then close
    std::optional<std::uint64_t> contentLength{};    // declare this Content-Length, then close after the body
    std::size_t trickleBytes = 0;                    // send the body in pieces of this many bytes ...
    std::chrono::milliseconds trickleDelay{0};       // ... with this pause before each piece
    // How the end of the body is shown: by Content-Length (the usual), by chunks of chunkBytes
    // ("Transfer-Encoding: chunked", no length), or by closing the connection (no length).
    enum class Framing { Length, Chunked, Close };
    Framing framing = Framing::Length;
    std::size_t chunkBytes = 256;

    // Fields set in other replace ours.
    void mergeFrom(const Fault& other);
};

struct HttpResponse {
    int status = 200;
    std::string contentType = "text/plain; charset=GBK";
    std::string body;  // bytes, sent as they are
    std::vector<std::pair<std::string, std::string>> headers;
    Fault fault;

    static HttpResponse text(std::string bytes, int status = 200);
    // The bytes, or from the request's "Range: bytes=N-" (206 with Content-Range); 416 when N is past the end.
    static HttpResponse file(const HttpRequest& request, std::string bytes, std::string contentType);
};

using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;

struct HttpServerLimits {
    std::size_t maxRequestLine = 8 * 1024;
    std::size_t maxHeaderBytes = 32 * 1024;  // the whole head, request line included
    std::size_t maxHeaderCount = 100;
    std::size_t maxRequestBody = 64 * 1024;  // a body sent with a request is read and dropped
    std::size_t maxConnections = 64;
    std::size_t maxLoggedRequests = 1000;
    std::chrono::milliseconds readTimeout{10000};   // for a whole request head, and between requests
    std::chrono::milliseconds writeTimeout{10000};  // for each write to make progress
};

class HttpServer {
public:
    explicit HttpServer(HttpServerLimits limits = {});
    ~HttpServer();  // stops
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Routes: an exact path (decoded, starting with "/"), or every path under a prefix. Exact routes win;
    // among prefixes the longest wins. Set them before start() or while running.
    void route(std::string path, HttpHandler handler);
    void routePrefix(std::string prefix, HttpHandler handler);

    // A fault applied to every reply of a path until cleared (over the handler's own fault).
    void setFault(std::string path, Fault fault);
    void clearFaults();

    // Binds and starts accepting; returns the port (an ephemeral one for port 0). Throws
    // std::runtime_error when the address cannot be bound.
    std::uint16_t start(std::uint16_t port = 0, const std::string& host = "127.0.0.1");
    // Closes the listening socket and every connection (stalls end at once) and joins all threads.
    void stop();

    std::uint16_t port() const { return port_; }
    std::string baseUrl() const;  // "http://127.0.0.1:PORT"

    // Every request read so far (the last maxLoggedRequests of them), in arrival order.
    std::vector<HttpRequest> requests() const;
    void clearRequests();

private:
    struct Connection {
        int fd = -1;
        std::thread thread;
        std::atomic<bool> done{false};
    };

    void acceptLoop();
    void serveConnection(Connection& connection);
    HttpResponse dispatch(const HttpRequest& request);
    void reapFinished();

    HttpServerLimits limits_;
    int listenFd_ = -1;
    int wakeRead_ = -1;  // readable once stop() begins; every wait polls it
    int wakeWrite_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptThread_;

    mutable std::mutex routesMutex_;
    std::map<std::string, HttpHandler, std::less<>> routes_;
    std::vector<std::pair<std::string, HttpHandler>> prefixRoutes_;
    std::map<std::string, Fault, std::less<>> faults_;

    mutable std::mutex logMutex_;
    std::deque<HttpRequest> log_;

    std::mutex connectionsMutex_;
    std::list<std::unique_ptr<Connection>> connections_;
};

// A request head as read: the request, whether the connection stays open after the reply, the length of
// a body that follows, or an error status to answer with before closing.
struct RequestHead {
    HttpRequest request;
    bool keepAlive = true;
    std::size_t bodyLength = 0;
    int error = 0;
};

// Parses the request line and header lines of head (CR LF or LF line ends), within the limits' header count
// and request body size.
RequestHead parseRequestHead(std::string_view head, const HttpServerLimits& limits);

// Where a request head in buffer ends (just past its empty line), or npos while it is incomplete.
std::size_t findHeadEnd(std::string_view buffer);

// Percent-decodes valid %XX sequences and keeps every other byte as it is.
std::string percentDecode(std::string_view text);

// Splits a raw query at "&" and each item at its first "="; items without "=" get an empty value.
std::vector<std::pair<std::string, std::string>> parseQuery(std::string_view rawQuery);

}  // namespace server
