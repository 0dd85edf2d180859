// Source names and ids as the chapter list hands them to the download: every name must become one plain
// file name inside the data folder, and every request must carry its five query values intact.
// Input: four texts separated by NUL bytes (source name, user id, class id, chapter id).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "client/browser/TSingleDownload.h"
#include "client/services/LocalSourceFile.h"
#include "platform/core/Base64.h"
#include "tools/server/HttpServer.h"

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> parts(4);
    std::size_t part = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && part + 1 < parts.size())
            ++part;
        else
            parts[part].push_back(static_cast<char>(data[i]));
    }
    const std::string& name = parts[0];

    const auto file = client::LocalSourceFileName(name);
    check(file.has_value() == !name.empty());
    if (file) {
        check(!file->empty() && file->size() <= 255);
        check(*file != "." && *file != "..");
        check(file->find_first_of(std::string_view("/\\\r\n\0", 5)) == std::string::npos);
        if (file->front() != '~') {
            std::string encoded = *file;
            for (char& c : encoded)
                c = c == '_' ? '/' : c;
            check(platform::decodeBase64ToString(encoded) == name);
        }
    }

    client::TSingleDownloadItem item;
    item.Uri = "http://127.0.0.1/src/down.php";
    item.SourceName = name;
    item.ClassID = parts[2];
    item.ParentID = parts[3];
    const std::string address = client::TSingleDownload::RequestAddress(item, 300, parts[1]);
    const std::string query = address.substr(address.find('?') + 1);
    const auto items = server::parseQuery(query);
    check(items.size() == 5);
    check(items[0] == std::make_pair(std::string("fstart"), std::string("300")));
    check(items[1] == std::make_pair(std::string("fname"), name));
    check(items[2] == std::make_pair(std::string("fa"), parts[1]));
    check(items[3] == std::make_pair(std::string("tb"), parts[2]));
    check(items[4] == std::make_pair(std::string("tc"), parts[3]));
    check(query.find_first_of(" #\r\n") == std::string::npos);
    return 0;
}
