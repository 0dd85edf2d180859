// Imports arbitrary SGF text after a long first comment in a code page, so that the file is decoded on
// a second thread while its tree is read, wherever the decoder's blocks end. The first input bytes
// choose the code page and the comment's length; the rest follows the comment. What the file reads as
// must be what its decoded text reads as, read at once.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/RecordChecks.h"
#include "records/SgfCharset.h"
#include "records/SgfImport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzchecks::silenceMessages();
    if (size < 3)
        return 0;
    static constexpr std::array<const char*, 4> kCharsets = {"GB2312", "Shift_JIS", "EUC-KR", "Big5"};
    // A character of each code page (B0A1 is one, or two half-width kana), and markup between them.
    static const std::string filler = [] {
        std::string text;
        while (text.size() < records::SgfTextDecoding::kFewestBytes + 16384)
            text += "\xB0\xA1\xB0\xA1 (a); \\] b \xB0\xA1";
        return text;
    }();
    const std::size_t length = records::SgfTextDecoding::kFewestBytes + (data[1] << 8 | data[2]) % 16384;
    std::string file = std::string("(;CA[") + kCharsets[data[0] % kCharsets.size()] + "]C[";
    file.append(filler, 0, length);
    file += "]";
    file.append(reinterpret_cast<const char*>(data + 3), size - 3);
    file += ")";

    std::vector<std::string> headers;
    std::string text;
    records::ImportSgfBytes(file, headers, text);
    std::vector<std::string> decodedHeaders;
    std::string decodedText;
    records::ImportSgfBytes(records::DecodeSgfBytes(file), decodedHeaders, decodedText);
    fuzzchecks::require(text == decodedText && headers == decodedHeaders);
    return 0;
}
