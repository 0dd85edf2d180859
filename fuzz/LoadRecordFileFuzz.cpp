// Loads arbitrary bytes as a record file (2000, 3000, 4000 or a line text) into a record of each
// variant, checks the tree, and saves and reloads it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/RecordRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzchecks::silenceMessages();
    const std::span<const std::uint8_t> bytes(data, size);
    fuzzchecks::loadAndRoundTrip<records::fordead::TAliasQipu>(bytes);
    fuzzchecks::loadAndRoundTrip<records::forplay::TAliasQipu>(bytes);
    return 0;
}
