// Request heads as a client might send them, read by the test server's parser: no crash, no read past
// the input, and a range reply that always lies inside its file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tools/server/HttpServer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    server::HttpServerLimits limits;
    limits.maxHeaderCount = 20;
    limits.maxRequestBody = 1000;

    std::size_t end = server::findHeadEnd(input);
    if (end != std::string_view::npos && end > input.size()) std::abort();
    server::RequestHead head = server::parseRequestHead(input.substr(0, end == std::string_view::npos ? size : end), limits);
    if (head.error != 0) return 0;
    if (head.request.headers.size() > limits.maxHeaderCount || head.bodyLength > limits.maxRequestBody) std::abort();
    if (head.request.path.size() > size || head.request.rawQuery.size() > size) std::abort();
    (void)head.request.query("fstart");

    static const std::string file(100, 'f');
    server::HttpResponse reply = server::HttpResponse::file(head.request, file, "application/octet-stream");
    auto start = head.request.rangeStart();
    if (reply.status == 206) {
        if (!start || *start >= file.size() || reply.body.empty() || *start + reply.body.size() > file.size())
            std::abort();
    } else if (reply.status == 200 && reply.body != file) {
        std::abort();
    }
    return 0;
}
