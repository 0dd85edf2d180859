// Loads arbitrary bytes as a chapter package and reads every entry back out.
#include <cstddef>
#include <cstdint>

#include "platform/core/MessageHook.h"
#include "records/zipPackage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        platform::setMessageHandler([](const std::string&) {});
        return true;
    }();
    (void)quiet;
    records::tZipRecord package;
    try {
        package.loadFromBytes({data, size}, "fuzz", std::size_t{16} << 20);
    } catch (const records::PackageError&) {
        return 0;
    }
    platform::MemoryStream out;
    for (const auto& entry : package.entries()) {
        if (!package.LoadFileFromPackage(entry.name, out) || out.size() != entry.size)
            __builtin_trap();
    }
    return 0;
}
