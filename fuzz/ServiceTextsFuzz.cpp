// Texts that reach the client services from servers and files: token cutting, list splitting, the
// resource version list, and the whole-input patterns. The first byte picks the separator.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "client/services/CommonUtils.h"
#include "client/services/Configuration.h"
#include "client/services/TCheckSrcVersionThread.h"

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

bool isTrimmed(char c)
{
    return static_cast<unsigned char>(c) <= 0x20;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const char separator = static_cast<char>(data[0]);
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    std::string rest = text;
    std::string token;
    while (!rest.empty()) {
        const std::size_t before = rest.size();
        client::NextToken(rest, separator, token);
        check(rest.size() < before);
        check(token.empty() || (!isTrimmed(token.front()) && !isTrimmed(token.back())));
    }

    const auto items = client::SplitToList(text, separator);
    std::string joined;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            joined.push_back(separator);
        joined += items[i];
    }
    check(joined == text);

    // No file of the list exists below this folder, so every acceptable record is listed.
    const std::string list = client::CollectOutdatedSources(text, "/nonexistent-amber-fuzz-folder/");
    for (const auto& entry : client::SplitToList(list, ' ')) {
        const auto fields = client::SplitToList(entry, '~');
        // name~size~address~version
        check(fields.size() == 4);
        check(!fields[0].empty() && fields[0].find('/') == std::string::npos && fields[0] != "..");
        check(!fields[2].empty() && !fields[3].empty());
    }

    for (const std::string* pattern : {&client::PhoneRegex, &client::PasswordRegex, &client::UserNameRegex})
        (void)client::IsFullRegexMatch(text, *pattern);
    return 0;
}
