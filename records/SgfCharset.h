#pragma once
// The charset of an SGF file: which one its bytes are read in, by their byte-order mark, the charset its
// CA property names and how the bytes read.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/core/TextBuffer.h"
#include "platform/core/TextCodec.h"

namespace records {

// The value of the first CA property in SGF file bytes, blanks removed; empty when there is none.
std::string SgfCharsetLabel(std::string_view bytes);

// The text of SGF file bytes as UTF-8, by the charset the first CA property names (letter case ignored):
// - UTF-8 or UTF-16 after a byte-order mark, whatever CA says;
// - a double-byte charset of Chinese, Japanese or Korean files (GB2312 and GBK as code page 936,
//   Shift_JIS as 932, EUC-KR as 949, Big5 as 950 with its ETEN rows, GB18030, EUC-JP, ...): in it,
//   though its pairs may also be UTF-8, unless the bytes are UTF-8 with sequences of three or four bytes
//   or the charset does not read them and UTF-8 does;
// - UTF-8: as they stand when they are UTF-8; bytes with a few damaged characters (no more damaged
//   bytes than whole characters) that read as text at least as well as in a code page stay UTF-8,
//   the damage becoming U+FFFD; other bytes are read in the code page of Chinese, Japanese or Korean
//   files that reads them as text of its files: code page 932 when it reads them whole as Japanese,
//   else 949 when it reads them whole and its reading holds more of the characters Korean files use
//   than the reading of code page 936 holds of those Chinese files use, else 936;
// - no CA or any other: as they stand when they are valid UTF-8; otherwise in the named charset when
//   iconv knows it and it is an ASCII superset other than ASCII; otherwise code page 936.
// UTF-8 of two-byte characters only that are no letters of text ("时越" in code page 936 reads as
// "ʱԽ") is read in a code page when one reads it as text. Bytes that do not decode become U+FFFD and the
// rest of the text is kept; a double-byte character never takes a "]" that closes a value.
//
// True when the bytes are UTF-8 to be read as they stand; otherwise decoded holds their text. label is
// the charset the file names (SgfCharsetLabel).
struct SgfDecodedText {
    std::string string;
    // Code pages read from tables are decoded straight into room of their own, not zero-filled first.
    platform::TextBuffer buffer;
    bool buffered = false;

    std::string_view view() const { return buffered ? buffer.view() : std::string_view(string); }
};
bool DecodeSgfText(std::string_view bytes, const std::string& label, SgfDecodedText& decoded);
// The text of SGF file bytes, by the charset their own CA names.
std::string DecodeSgfBytes(std::string_view bytes);

// Bytes decoded whole in a double-byte code page on a thread of their own, while the caller reads the
// text decoded so far: DecodeSgfText's first reading of large files that name such a code page.
class SgfTextDecoding final : private platform::DecodeProgress {
public:
    // Files from this size on are worth a thread of their own.
    static constexpr std::size_t kFewestBytes = 256 * 1024;

    // Starts the decoding; nothing when DecodeSgfText would read the bytes another way first, or when they
    // are too few for a thread to pay. The bytes must stay until the decoding is destroyed.
    static std::unique_ptr<SgfTextDecoding> start(std::string_view bytes, const std::string& label);
    ~SgfTextDecoding();
    SgfTextDecoding(const SgfTextDecoding&) = delete;
    SgfTextDecoding& operator=(const SgfTextDecoding&) = delete;

    // The text decoded so far, once it holds at least need bytes or the decoding has ended. It stays
    // where it is while the decoding lives: a view given stays valid, and the text only grows after it.
    // One reader at a time calls this and stands.
    std::string_view upTo(std::size_t need);
    // Waits for the decoding to end: true when its text (upTo gives all of it then) is the text
    // DecodeSgfText gives the bytes.
    bool stands();

private:
    // In written_: the decoding has ended.
    static constexpr std::size_t kEnded = std::size_t{1} << 63;

    SgfTextDecoding() = default;
    void decoded(std::size_t size) override;
    // Says to the reader how much is written (and kEnded).
    void tell(std::size_t written);

    platform::TextBuffer text_;
    std::atomic<std::size_t> written_{0};     // the bytes of text_ decoded, and kEnded
    bool stands_ = false;                     // set before kEnded is
    std::atomic<std::size_t> waitingFor_{0};  // the size the reader waits for; 0 when it does not wait
    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
};

}  // namespace records
