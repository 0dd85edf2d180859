#include "tools/server/HttpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "tests/tools/SocketClient.h"

using namespace std::chrono_literals;
using server::Fault;
using server::HttpRequest;
using server::HttpResponse;
using server::HttpServer;
using testsupport::httpGet;
using testsupport::parseReply;
using testsupport::SocketClient;

namespace {

// Answers with the decoded path and query items, one "name=value" a line.
HttpResponse echo(const HttpRequest& request) {
    std::string text = request.path + "\n";
    for (const auto& [name, value] : request.queryItems) text += name + "=" + value + "\n";
    return HttpResponse::text(text);
}

class HttpServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.route("/echo.php", echo);
        server.route("/file", [](const HttpRequest& request) {
            return HttpResponse::file(request, "0123456789", "application/octet-stream");
        });
        port = server.start();
    }
    HttpServer server;
    std::uint16_t port = 0;
};

TEST(QueryParsing, KeepsWhatIsNotAValidEscape) {
    struct Case {
        const char* raw;
        std::vector<std::pair<std::string, std::string>> items;
    } cases[] = {
        {"a=1&b=2", {{"a", "1"}, {"b", "2"}}},
        {"pid=3&d=", {{"pid", "3"}, {"d", ""}}},
        {"a=%41%4a%zz%4", {{"a", "AJ%zz%4"}}},
        {"a=x+y&b=1=2", {{"a", "x+y"}, {"b", "1=2"}}},
        {"&&flag&", {{"flag", ""}}},
        {"fname=\xC6\xE5.dat", {{"fname", "\xC6\xE5.dat"}}},
        {"fname=%E6%A3%8B&fstart=10", {{"fname", "\xE6\xA3\x8B"}, {"fstart", "10"}}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(server::parseQuery(c.raw), c.items) << c.raw;
}

TEST_F(HttpServerTest, RoutesByDecodedPathAndRecordsEveryRequest) {
    auto reply = httpGet(port, "/ec%68o.php?a=%E4%B8%AD&b=p@ss&d=");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_TRUE(reply->complete);
    EXPECT_EQ(reply->body, "/echo.php\na=\xE4\xB8\xAD\nb=p@ss\nd=\n");

    EXPECT_EQ(httpGet(port, "/nothing")->status, 404);
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/echo.php");
    EXPECT_EQ(requests[0].rawQuery, "a=%E4%B8%AD&b=p@ss&d=");
    EXPECT_EQ(requests[1].path, "/nothing");
}

TEST_F(HttpServerTest, UnescapedBlanksAndRawBytesInTheTargetAreKept) {
    SocketClient client(port);
    client.send("GET /echo.php?a=two words&b=\xB6\xFE HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    auto reply = parseReply(client.readAll());
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->body, "/echo.php\na=two words\nb=\xB6\xFE\n");
}

TEST_F(HttpServerTest, PrefixRoutesLongestWinsAndExactRoutesFirst) {
    server.routePrefix("/files/", [](const HttpRequest&) { return HttpResponse::text("short"); });
    server.routePrefix("/files/deep/", [](const HttpRequest&) { return HttpResponse::text("long"); });
    server.route("/files/deep/x", [](const HttpRequest&) { return HttpResponse::text("exact"); });
    EXPECT_EQ(httpGet(port, "/files/a.png")->body, "short");
    EXPECT_EQ(httpGet(port, "/files/deep/a.png")->body, "long");
    EXPECT_EQ(httpGet(port, "/files/deep/x")->body, "exact");
}

TEST_F(HttpServerTest, RangeFromAnOffset) {
    struct Case {
        const char* range;
        int status;
        const char* body;
        const char* contentRange;
    } cases[] = {
        {"", 200, "0123456789", nullptr},
        {"Range: bytes=4-\r\n", 206, "456789", "bytes 4-9/10"},
        {"Range: bytes=0-\r\n", 206, "0123456789", "bytes 0-9/10"},
        {"Range: bytes=2-4\r\n", 206, "234", "bytes 2-4/10"},
        {"Range: bytes=9-100\r\n", 206, "9", "bytes 9-9/10"},
        {"Range: bytes=10-\r\n", 416, "", "bytes */10"},
        {"Range: bytes=99999999999999999999999-\r\n", 200, "0123456789", nullptr},  // not a number: ignored
        {"Range: bytes=5-2\r\n", 200, "0123456789", nullptr},
        {"Range: bytes=1-2,4-5\r\n", 200, "0123456789", nullptr},
        {"Range: lines=1-\r\n", 200, "0123456789", nullptr},
    };
    for (const auto& c : cases) {
        auto reply = httpGet(port, "/file", c.range);
        ASSERT_TRUE(reply) << c.range;
        EXPECT_EQ(reply->status, c.status) << c.range;
        EXPECT_EQ(reply->body, c.body) << c.range;
        EXPECT_TRUE(reply->complete) << c.range;
        EXPECT_EQ(reply->header("content-range").value_or("-"), c.contentRange ? c.contentRange : "-") << c.range;
    }
}

TEST_F(HttpServerTest, HeadSendsTheLengthWithoutTheBody) {
    SocketClient client(port);
    client.send("HEAD /file HTTP/1.1\r\nConnection: close\r\n\r\n");
    auto reply = parseReply(client.readAll());
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->header("content-length"), "10");
    EXPECT_EQ(reply->body, "");
}

TEST_F(HttpServerTest, MalformedOrOversizedRequestsGetAnErrorAndTheConnectionCloses) {
    struct Case {
        std::string bytes;
        int status;
    } cases[] = {
        {"GET /file\r\n\r\n", 400},
        {"GET /file HTTP/2.0\r\n\r\n", 505},
        {"GET /file FTP/1.0\r\n\r\n", 400},
        {"G(T /file HTTP/1.1\r\n\r\n", 400},
        {"GET file HTTP/1.1\r\n\r\n", 400},
        {"GET /fi\x01le HTTP/1.1\r\n\r\n", 400},
        {"GET /file HTTP/1.1\r\nNoColon\r\n\r\n", 400},
        {"GET /file HTTP/1.1\r\nA: 1\r\n folded\r\n\r\n", 400},
        {"GET /file HTTP/1.1\r\nBad Name: 1\r\n\r\n", 400},
        {"GET /file HTTP/1.1\r\nContent-Length: -1\r\n\r\n", 400},
        {"GET /file HTTP/1.1\r\nContent-Length: 99999999999\r\n\r\n", 413},
        {"GET /file HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", 501},
        {"POST /file HTTP/1.1\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", 405},
        {"GET /" + std::string(9000, 'a') + " HTTP/1.1\r\n\r\n", 414},
        {"GET /file HTTP/1.1\r\nX: " + std::string(40000, 'b') + "\r\n\r\n", 431},
    };
    std::string manyHeaders = "GET /file HTTP/1.1\r\n";
    for (int i = 0; i < 101; ++i) manyHeaders += "H" + std::to_string(i) + ": v\r\n";
    for (auto& c : cases) {
        SocketClient client(port);
        client.send(c.bytes);
        auto reply = parseReply(client.readAll());
        ASSERT_TRUE(reply) << c.bytes.substr(0, 60);
        EXPECT_EQ(reply->status, c.status) << c.bytes.substr(0, 60);
        EXPECT_EQ(reply->header("connection").value_or(""), "close");
    }
    SocketClient client(port);
    client.send(manyHeaders + "\r\n");
    EXPECT_EQ(parseReply(client.readAll())->status, 431);
    // The server still answers after all that.
    EXPECT_EQ(httpGet(port, "/file")->status, 200);
}

TEST_F(HttpServerTest, KeepAliveServesPipelinedRequestsAndDropsRequestBodies) {
    SocketClient client(port);
    client.send("GET /file HTTP/1.1\r\n\r\nGET /echo.php?x=1 HTTP/1.1\r\nContent-Length: 5\r\n\r\nhelloGET /file HTTP/1.0\r\n\r\n");
    auto first = client.readReply();
    auto second = client.readReply();
    auto third = client.readReply();
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(first->body, "0123456789");
    EXPECT_EQ(second->body, "/echo.php\nx=1\n");
    EXPECT_EQ(third->header("connection"), "close");
    EXPECT_EQ(client.readAll(2s), "");  // HTTP/1.0 without keep-alive: closed
}

TEST_F(HttpServerTest, HandlerExceptionsBecome500) {
    server.route("/throws", [](const HttpRequest&) -> HttpResponse { throw std::runtime_error("bad"); });
    EXPECT_EQ(httpGet(port, "/throws")->status, 500);
    EXPECT_EQ(httpGet(port, "/file")->status, 200);
}

TEST_F(HttpServerTest, InjectedStatusBodyAndLengthFaults) {
    struct Case {
        const char* what;
        Fault fault;
        int status;
        const char* contentLength;
        const char* body;
        bool complete;
    } cases[] = {
        {"status and body", {.status = 500, .body = "error"}, 500, "5", "error", true},
        {"truncated body", {.truncateBody = 4}, 200, "10", "0123", false},
        {"declared longer", {.contentLength = 25}, 200, "25", "0123456789", false},
        {"declared shorter", {.contentLength = 3}, 200, "3", "0123456789", false},
    };
    for (const auto& c : cases) {
        server.setFault("/file", c.fault);
        auto reply = httpGet(port, "/file");
        ASSERT_TRUE(reply) << c.what;
        EXPECT_EQ(reply->status, c.status) << c.what;
        EXPECT_EQ(reply->header("content-length"), c.contentLength) << c.what;
        EXPECT_EQ(reply->body, c.body) << c.what;
        EXPECT_EQ(reply->complete, c.complete) << c.what;
    }

    server.setFault("/file", {.dropConnection = true});
    SocketClient client(port);
    client.send("GET /file HTTP/1.1\r\n\r\n");
    EXPECT_EQ(client.readAll(), "");

    server.clearFaults();
    auto reply = httpGet(port, "/file");
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->body, "0123456789");
}

TEST_F(HttpServerTest, TrickleDeliversTheWholeBodyInPieces) {
    Fault trickle;
    trickle.trickleBytes = 3;
    trickle.trickleDelay = 20ms;
    server.setFault("/file", trickle);
    auto begin = std::chrono::steady_clock::now();
    auto reply = httpGet(port, "/file");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->body, "0123456789");
    EXPECT_GE(std::chrono::steady_clock::now() - begin, 4 * 20ms);  // four pieces, each after a pause
}

TEST_F(HttpServerTest, BodiesWithoutALengthComeInChunksOrEndWithTheConnection) {
    struct Case {
        const char* what;
        Fault fault;
        std::string afterHead;  // everything the server sends after the head, up to its close
        const char* framingHeader;
    } cases[] = {
        {"chunked", {.framing = Fault::Framing::Chunked, .chunkBytes = 4}, "4\r\n0123\r\n4\r\n4567\r\n2\r\n89\r\n0\r\n\r\n",
         "chunked"},
        {"chunked, cut before its last chunk", {.truncateBody = 6, .framing = Fault::Framing::Chunked, .chunkBytes = 4},
         "4\r\n0123\r\n2\r\n45\r\n", "chunked"},
        {"ended by closing", {.framing = Fault::Framing::Close}, "0123456789", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.setFault("/file", c.fault);
        SocketClient client(port);
        client.send("GET /file HTTP/1.1\r\nConnection: close\r\n\r\n");
        const std::string bytes = client.readAll();
        const std::size_t headEnd = bytes.find("\r\n\r\n");
        ASSERT_NE(headEnd, std::string::npos);
        const std::string head = bytes.substr(0, headEnd + 2);
        EXPECT_EQ(head.find("Content-Length"), std::string::npos);
        EXPECT_EQ(head.find("Transfer-Encoding: chunked") != std::string::npos, c.framingHeader != nullptr);
        EXPECT_EQ(bytes.substr(headEnd + 4), c.afterHead);
    }

    // A chunked reply keeps the connection for the next request.
    server.setFault("/file", {.framing = Fault::Framing::Chunked, .chunkBytes = 100});
    SocketClient client(port);
    client.send("GET /file HTTP/1.1\r\n\r\nGET /file HTTP/1.1\r\nConnection: close\r\n\r\n");
    const std::string both = client.readAll();
    EXPECT_NE(both.find("HTTP/1.1 200", 1), std::string::npos);
    EXPECT_TRUE(both.ends_with("\r\n\r\na\r\n0123456789\r\n0\r\n\r\n")) << both;
}

TEST_F(HttpServerTest, TimedStallDelaysTheReply) {
    Fault stall;
    stall.stall = 150ms;
    server.setFault("/file", stall);
    auto begin = std::chrono::steady_clock::now();
    auto reply = httpGet(port, "/file");
    EXPECT_GE(std::chrono::steady_clock::now() - begin, 150ms);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->body, "0123456789");
}

TEST(HttpServerStop, EndsStallsAndIdleConnectionsAndJoins) {
    HttpServer server;
    server.route("/hang", [](const HttpRequest&) {
        HttpResponse response = HttpResponse::text("never");
        response.fault.stall = 0ms;  // until the server stops
        return response;
    });
    auto port = server.start();
    SocketClient stalled(port);
    stalled.send("GET /hang HTTP/1.1\r\n\r\n");
    SocketClient idle(port);
    SocketClient halfHead(port);
    halfHead.send("GET /hang HTT");
    std::this_thread::sleep_for(100ms);
    auto reader = std::async(std::launch::async, [&] { return stalled.readAll(30s); });
    EXPECT_EQ(reader.wait_for(200ms), std::future_status::timeout);  // held without a byte
    server.stop();
    EXPECT_EQ(reader.get(), "");
    EXPECT_EQ(idle.readAll(5s), "");
    ASSERT_EQ(server.requests().size(), 1u);
}

TEST(HttpServerLimits, SlowHeadsTimeOutAndConnectionsAreCapped) {
    server::HttpServerLimits limits;
    limits.readTimeout = 1000ms;  // long enough that the second connection comes while the first is held
    limits.maxConnections = 1;
    HttpServer server(limits);
    server.route("/", [](const HttpRequest&) { return HttpResponse::text("root"); });
    auto port = server.start();

    SocketClient slow(port);
    slow.send("GET / HT");
    std::this_thread::sleep_for(50ms);
    SocketClient refused(port);
    auto busy = parseReply(refused.readAll());
    ASSERT_TRUE(busy);
    EXPECT_EQ(busy->status, 503);

    auto timedOut = parseReply(slow.readAll());
    ASSERT_TRUE(timedOut);
    EXPECT_EQ(timedOut->status, 408);

    // Room again once the slow one has gone.
    std::optional<testsupport::HttpReply> reply;
    for (int attempt = 0; attempt < 50 && !(reply && reply->status == 200); ++attempt) {
        std::this_thread::sleep_for(50ms);
        reply = httpGet(port, "/");
    }
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->body, "root");
}

TEST(HttpServerStart, ReportsItsPortAndRefusesATakenOne) {
    HttpServer first;
    auto port = first.start();
    EXPECT_NE(port, 0);
    EXPECT_EQ(first.baseUrl(), "http://127.0.0.1:" + std::to_string(port));
    HttpServer second;
    EXPECT_THROW(second.start(port), std::runtime_error);
    first.stop();
    first.stop();  // twice is harmless
}

}  // namespace
