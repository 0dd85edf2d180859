// Opens arbitrary bytes as a media stream and decodes a little of it. The first byte picks the kind
// (".mov", ".ogg" or ".wav") and whether to seek; the rest is the stream. Opening may fail; nothing may
// crash, read outside the bytes or leak. The work per input is bounded by the piece count.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/media/MediaDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using platform::media::MediaDecoder;
    if (size < 1)
        return 0;
    static const char* const extensions[] = {".mov", ".ogg", ".wav"};
    const std::uint8_t selector = data[0];
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(data + 1, data + size);
    try {
        MediaDecoder::Options options;
        options.audioRate = 8000;
        MediaDecoder decoder(bytes, extensions[selector % 3], options);
        if (selector & 0x10)
            decoder.seek(static_cast<double>(selector >> 5) * 0.25);
        MediaDecoder::Kind kind{};
        platform::media::AudioChunk audio;
        platform::media::VideoFrame video;
        for (int piece = 0; piece < 24 && decoder.next(kind, audio, video); ++piece) {
        }
    } catch (const platform::media::MediaError&) {
    }
    return 0;
}
