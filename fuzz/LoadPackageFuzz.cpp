// Loads arbitrary bytes as a chapter package and reads every entry back out.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/core/MessageHook.h"
#include "records/zipPackage.h"

namespace {

// The look-up rule, written out independently: the first entry whose name is the wanted one, or ends
// with "\" and the wanted one.
const records::PackageEntry* firstMatch(const records::tZipRecord& package, const std::string& wanted)
{
    for (const auto& entry : package.entries()) {
        const std::string& name = entry.name;
        if (name == wanted)
            return &entry;
        if (!wanted.empty() && name.size() > wanted.size() && name.ends_with(wanted) &&
            name[name.size() - wanted.size() - 1] == '\\')
            return &entry;
    }
    return nullptr;
}

}  // namespace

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
        // Names such as "x\a" before "a", or duplicates, make another entry the one a name finds.
        const records::PackageEntry* expected = firstMatch(package, entry.name);
        if (entry.name.empty()) {
            if (package.LoadFileFromPackage(entry.name, out))
                __builtin_trap();
            continue;
        }
        if (!expected || !package.LoadFileFromPackage(entry.name, out) || out.size() != expected->size)
            __builtin_trap();
        if (expected->size > 0 &&
            std::memcmp(out.data(), package.dataStream.data() + expected->offset, static_cast<std::size_t>(expected->size)) != 0)
            __builtin_trap();
    }
    return 0;
}
