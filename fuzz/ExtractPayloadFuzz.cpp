// Unpacks arbitrary bytes as the installer's payload into a fresh folder: whatever the archive says,
// nothing may appear beside that folder and no link may appear in it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "installer/PayloadExtractor.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const fs::path sandbox = [] {
        std::string pattern = (fs::temp_directory_path() / "amber-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        return fs::path(pattern);
    }();
    const fs::path target = sandbox / "amber_reader";
    installer::ExtractOptions options;
    options.limits.maxEntryBytes = 1 << 20;
    options.limits.maxTotalBytes = 4 << 20;
    options.limits.maxEntries = 200;
    bool unpacked = true;
    try {
        installer::ExtractPayload({data, size}, target.string(), options);
    } catch (const installer::PayloadError&) {
        unpacked = false;
    }
    for (const auto& entry : fs::directory_iterator(sandbox)) {
        if (entry.path() != target)
            __builtin_trap();
    }
    if (fs::exists(target)) {
        // A failed unpack takes back everything it made.
        if (!unpacked)
            __builtin_trap();
        for (const auto& entry : fs::recursive_directory_iterator(target)) {
            if (entry.is_symlink())
                __builtin_trap();
        }
        fs::remove_all(target);
    }
    return 0;
}
