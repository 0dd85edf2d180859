// Parses arbitrary bytes as the per-user registry file: what is read is written back and reads the same.
#include <cstddef>
#include <cstdint>

#include "platform/core/UserSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto keys = platform::UserSettings::parse({data, size});
    const std::string text = platform::UserSettings::format(keys);
    const auto again = platform::UserSettings::parse({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    if (again != keys)
        __builtin_trap();
    return 0;
}
