// Joins arbitrary bytes as the ".dat" parts of a video chapter: the input is cut into parts at each
// "|PART|", joined with a small cap and inflated with another. A joined movie never passes its caps;
// parts without the marker come out exactly as given, one after the other.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "client/study/VideoParts.h"

namespace {

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

constexpr std::size_t kJoinCap = 1 << 16;
constexpr std::size_t kMovieCap = 1 << 18;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> parts;
    for (std::size_t at = 0;;) {
        const auto cut = input.find("|PART|", at);
        parts.push_back(input.substr(at, cut == std::string_view::npos ? std::string_view::npos : cut - at));
        if (cut == std::string_view::npos)
            break;
        at = cut + 6;
    }

    client::study::VideoPartJoiner joiner(kJoinCap);
    std::string plain;
    bool marked = false;
    for (std::string_view part : parts) {
        const bool hasMarker =
            part.size() >= 2 && static_cast<std::uint8_t>(part[0]) == 0xE0 && static_cast<std::uint8_t>(part[1]) == 0x07;
        const std::size_t stripped = hasMarker ? part.size() - 2 : part.size();
        const std::size_t before = joiner.size();
        try {
            joiner.addPart({reinterpret_cast<const std::uint8_t*>(part.data()), part.size()});
        } catch (const client::study::VideoTooLarge&) {
            // Refused only past the cap, and then nothing of the part was kept.
            check(before + stripped > kJoinCap);
            check(joiner.size() == before);
            return 0;
        }
        marked = marked || hasMarker;
        plain += part;
    }
    check(joiner.size() <= kJoinCap);
    check(joiner.compressed() == marked);
    const auto movie = joiner.finish(kMovieCap);
    check(movie && static_cast<std::size_t>(movie->size()) <= kMovieCap);
    if (!marked)
        check(movie->toString() == plain);
    check(joiner.size() == 0 && !joiner.compressed());
    return 0;
}
