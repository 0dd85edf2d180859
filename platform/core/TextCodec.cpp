#include "platform/core/TextCodec.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

#include <iconv.h>

#include "platform/core/TextBuffer.h"
#include "platform/core/WideVectors.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define PLATFORM_UTF8_AVX2 1
#endif


namespace platform {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 sequence at text[i], or 0 when it is ill-formed.
std::size_t sequenceLength(std::string_view text, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = byte(i);
    if (c < 0x80)
        return 1;
    std::size_t n = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (i + n > text.size())
        return 0;
    if (byte(i + 1) < lo || byte(i + 1) > hi)
        return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF)
            return 0;
    return n;
}

class Iconv {
public:
    Iconv(const char* to, const char* from) : handle_(iconv_open(to, from))
    {
        if (handle_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to);
    }
    ~Iconv() { iconv_close(handle_); }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    // Converts input, appending to out; substitute is appended for each unit that cannot be converted
    // (a byte, or a whole character when the input is UTF-8). With refuse, such a unit ends the
    // conversion instead and false is returned (out then holds what was converted before it).
    // iconv writes straight into out, which grows as it needs.
    bool convert(std::string_view input, std::string& out, std::string_view substitute, bool inputIsUtf8,
                 bool refuse = false)
    {
        char* in = const_cast<char*>(input.data());
        std::size_t inLeft = input.size();
        std::size_t used = out.size();
        out.resize(used + input.size() + input.size() / 2 + 16);
        while (inLeft > 0) {
            char* outPtr = out.data() + used;
            std::size_t outLeft = out.size() - used;
            const std::size_t rc = iconv(handle_, &in, &inLeft, &outPtr, &outLeft);
            used = out.size() - outLeft;
            if (rc != static_cast<std::size_t>(-1))
                continue;
            if (errno == E2BIG) {
                out.resize(out.size() + out.size() / 2 + 64);
                continue;
            }
            // EILSEQ (invalid or unmappable) or EINVAL (incomplete at the end): substitute one unit.
            if (refuse) {
                out.resize(used);
                iconv(handle_, nullptr, nullptr, nullptr, nullptr);
                return false;
            }
            if (out.size() - used < substitute.size())
                out.resize(out.size() + substitute.size() + 64);
            substitute.copy(out.data() + used, substitute.size());
            used += substitute.size();
            std::size_t skip = 1;
            if (inputIsUtf8) {
                const std::size_t n = sequenceLength(std::string_view(in, inLeft), 0);
                skip = n == 0 ? 1 : n;
            }
            // glibc's UHC takes the invalid pair A2 E8 whole before it reports it, which may leave
            // nothing to skip.
            skip = std::min(skip, inLeft);
            in += skip;
            inLeft -= skip;
            iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        }
        out.resize(used);
        return true;
    }

private:
    iconv_t handle_;
};

// Whether one UTF-8 character lies in the private-use area U+E000..U+F8FF (EE 80 80 .. EF A3 BF).
bool isPrivateUse(std::string_view character)
{
    if (character.size() != 3)
        return false;
    const auto lead = static_cast<unsigned char>(character[0]);
    return lead == 0xEE || (lead == 0xEF && static_cast<unsigned char>(character[1]) <= 0xA3);
}

// The Windows code page 950 leaves the ETEN rows from C6A1 (ninety-four codes in row C6, then 157 a
// row) in the private-use area from U+F6B1; these are the characters the ETEN extension puts there,
// up to C875 (after it the rows hold Hong Kong characters no Windows Big5 file carries). An empty entry
// keeps the private-use character.
constexpr char32_t kEtenFirst = 0xF6B1;
constexpr std::size_t kEtenCodes = 94 + 157 + 0x75 - 0x40 + 1;

const std::vector<std::string>& etenCharacters()
{
    static const std::vector<std::string> table = [] {
        std::vector<std::string> characters(kEtenCodes);
        std::optional<Iconv> codec;
        try {
            codec.emplace("UTF-8", "BIG5-HKSCS");
        } catch (const std::runtime_error&) {
            return characters;
        }
        for (std::size_t i = 0; i < kEtenCodes; ++i) {
            const std::size_t rowOffset = i < 94 ? i + 63 : (i - 94) % 157;
            const auto lead = static_cast<char>(i < 94 ? 0xC6 : 0xC7 + (i - 94) / 157);
            const auto trail = static_cast<char>(rowOffset < 63 ? 0x40 + rowOffset : 0xA1 + rowOffset - 63);
            const char pair[2] = {lead, trail};
            std::string character;
            // Hong Kong's own private-use characters are no better than Windows' ones.
            if (codec->convert(std::string_view(pair, 2), character, {}, false, true) && !isPrivateUse(character))
                characters[i] = std::move(character);
        }
        return characters;
    }();
    return table;
}

#ifdef PLATFORM_UTF8_AVX2
#define PLATFORM_TABLES_WIDE __attribute__((target("avx2,avx512f,avx512bw,avx512vl,avx512vbmi2,popcnt,bmi")))
#endif

// Room for n more bytes at used in out, which holds used bytes of text, and the text cut to them once
// written. A string's room is zero-filled as it is made (so it is made ahead, half as much again), a
// TextBuffer's is not.
char* room(std::string& out, std::size_t used, std::size_t n)
{
    if (out.size() - used < n)
        out.resize(std::max(used + n, out.size() + out.size() / 2));
    return out.data() + used;
}
void cut(std::string& out, std::size_t used)
{
    out.resize(used);
}
void cut(TextBuffer& out, std::size_t used)
{
    out.grow(out.data() + used);
}
char* room(TextBuffer& out, std::size_t used, std::size_t n)
{
    cut(out, used);
    return out.room(n);
}

// A double-byte Windows code page (932, 936, 949, 950) decoded through tables that iconv fills once:
// each byte from 80 alone, and each pair of a lead byte. It gives what iconv gives, a bad byte being
// replaced or refused one at a time as Iconv::convert does, without iconv's detour through UCS-4.
class DoubleByteCodePage {
public:
    explicit DoubleByteCodePage(const char* name) : pairs_(128 * 256)
    {
        Iconv codec("UTF-8", name);
        for (int lead = 0x80; lead <= 0xFF; ++lead) {
            const char one = static_cast<char>(lead);
            std::string character;
            if (codec.convert(std::string_view(&one, 1), character, {}, false, true)) {
                Character& single = single_[static_cast<std::size_t>(lead - 0x80)];
                usable_ = usable_ && store(single, character, false);
                // Every pair of the byte says that it is a character alone.
                std::fill_n(pairs_.begin() + (lead - 0x80) * 256, 256, single | kAlone);
                continue;
            }
            for (int trail = 0; trail <= 0xFF; ++trail) {
                const char pair[2] = {one, static_cast<char>(trail)};
                character.clear();
                if (codec.convert(std::string_view(pair, 2), character, {}, false, true))
                    usable_ = usable_ && store(pairs_[static_cast<std::size_t>((lead - 0x80) * 256 + trail)],
                                               character, trail < 0x80);
            }
        }
    }

    // False when a character of the code page does not fit the tables (iconv is used then).
    bool usable() const { return usable_; }

    // Appends input decoded to out; with refuse, false at the first byte that does not decode (out then
    // holds what came before it). asciiKept, when given, says whether the ASCII characters of what was
    // appended are the ASCII bytes of input, in order.
    template <typename Out>
    bool decode(std::string_view input, Out& out, std::string_view substitute, bool refuse, bool wide,
                bool* asciiKept, DecodeProgress* progress = nullptr) const
    {
        // Room is made a block of input at a time for the most the block can give (a byte gives at most
        // three, a character is written as four and cut, the wide reading stores 64 bytes at a time),
        // so that the loops over its bytes check none.
        constexpr std::size_t kSlack = 128;
        const std::size_t most = std::max<std::size_t>(3, substitute.size());
        const auto* in = reinterpret_cast<const unsigned char*>(input.data());
        const std::size_t size = input.size();
        std::size_t used = out.size();
        Character flags = 0;
        bool refused = false;
        // Text of these code pages grows by half in UTF-8: its pairs give three bytes, its markup one.
        // Text read while it is decoded gets room for the most any bytes give, so that it never moves.
        out.reserve(used + (progress ? (size + 1) * most + kSlack : size + size / 2 + kBlock));
        for (std::size_t i = 0; i < size;) {
            const std::size_t blockEnd = std::min(size, i + kBlock);
            // One more byte: a pair may end after the block.
            char* const to = room(out, used, (blockEnd - i + 1) * most + kSlack);
            Cursor at{in, size, i, to, flags};
#ifdef PLATFORM_UTF8_AVX2
            if (wide)
                at = readWide(at, blockEnd, substitute, refuse);
            else
#endif
                at = readCharacters(at, blockEnd, substitute, refuse);
            i = at.i;
            flags = at.flags;
            used += static_cast<std::size_t>(at.to - to);
            if (progress)
                progress->decoded(used);
            if (at.refused) {
                refused = true;
                break;
            }
        }
        cut(out, used);
        if (refused)
            return false;
        if (asciiKept)
            *asciiKept = (flags & kTakesAscii) == 0;
        return true;
    }

private:
    // A character's UTF-8 bytes, the first in the lowest byte, and their count in the highest; 0 for
    // no character. Written to memory as one word, its bytes come out in order.
    using Character = std::uint32_t;
    static_assert(std::endian::native == std::endian::little);
    // In the pairs of a byte that is a character alone: no pair.
    static constexpr Character kAlone = 0x80000000;
    // A pair whose second byte is ASCII, or a character that is ASCII: the ASCII of the text is then not
    // the ASCII of the bytes.
    static constexpr Character kTakesAscii = 0x40000000;
    static constexpr unsigned kLengthBits = 3;
    // Input is read in blocks of this many bytes, room for each made before it is read.
    static constexpr std::size_t kBlock = 4096;

    // Where reading stands. The readings take and give it by value, so that its fields stay in
    // registers: a store through to could otherwise change them, as far as the compiler knows.
    struct Cursor {
        const unsigned char* in;
        std::size_t size;
        std::size_t i;
        char* to;
        Character flags;
        bool refused = false;
    };

    static bool store(Character& entry, const std::string& character, bool takesAscii)
    {
        if (character.empty() || character.size() > 3)
            return false;
        entry = static_cast<Character>(character.size()) << 24;
        for (std::size_t k = 0; k < character.size(); ++k)
            entry |= static_cast<Character>(static_cast<unsigned char>(character[k])) << (8 * k);
        if (takesAscii || character.size() == 1)
            entry |= kTakesAscii;
        return true;
    }

    static Cursor refused(Cursor at)
    {
        at.refused = true;
        return at;
    }

    // The character at the cursor, whatever it is; false when it does not decode and is refused.
    __attribute__((always_inline)) bool readOne(Cursor& at, std::string_view substitute, bool refuse) const
    {
        const unsigned char c = at.in[at.i];
        if (c < 0x80) {
            *at.to++ = static_cast<char>(c);
            ++at.i;
            return true;
        }
        Character character = 0;
        if (at.i + 1 < at.size)
            character = pairs_[(static_cast<std::size_t>(c) << 8 | at.in[at.i + 1]) - 0x8000];
        std::size_t length = 2;
        if (character - 1 >= kAlone - 1) {
            // No pair: a character alone, or a bad byte.
            character = single_[c - 0x80];
            length = 1;
            if (character == 0) {
                if (refuse)
                    return false;
                substitute.copy(at.to, substitute.size());
                at.to += substitute.size();
                ++at.i;
                return true;
            }
        }
        at.flags |= character;
        std::memcpy(at.to, &character, sizeof character);
        at.to += (character >> 24) & kLengthBits;
        at.i += length;
        return true;
    }

    // Up to blockEnd a character at a time: markup between the text eight bytes at once, of which those
    // up to the first byte from 80 are ASCII and kept; then the text's characters one after the other up
    // to the next ASCII byte, each looked up as a pair first.
    Cursor readCharacters(Cursor at, std::size_t blockEnd, std::string_view substitute, bool refuse) const
    {
        // Before fastEnd, eight bytes may be read at a character and a pair's second byte is in the block.
        const std::size_t fastEnd = blockEnd >= 8 ? blockEnd - 8 : 0;
        const unsigned char* const in = at.in;
        while (at.i < fastEnd) {
            std::uint64_t word;
            std::memcpy(&word, in + at.i, 8);
            std::memcpy(at.to, &word, 8);
            const std::uint64_t high = word & 0x8080808080808080u;
            if (high == 0) {
                at.to += 8;
                at.i += 8;
                continue;
            }
            const auto ascii = static_cast<std::size_t>(std::countr_zero(high)) / 8;
            at.to += ascii;
            at.i += ascii;
            do {
                const Character character = pairs_[(static_cast<std::size_t>(in[at.i]) << 8 | in[at.i + 1]) - 0x8000];
                if (character - 1 >= kAlone - 1) [[unlikely]] {
                    if (!readOne(at, substitute, refuse))
                        return refused(at);
                    continue;
                }
                at.flags |= character;
                std::memcpy(at.to, &character, sizeof character);
                at.to += (character >> 24) & kLengthBits;
                at.i += 2;
            } while (at.i < fastEnd && in[at.i] >= 0x80);
        }
        while (at.i < blockEnd) {
            if (!readOne(at, substitute, refuse))
                return refused(at);
        }
        return at;
    }

#ifdef PLATFORM_UTF8_AVX2
    // The table entries of 16 bytes: a pair's character where the byte leads one, the byte itself where
    // it is ASCII, nothing where it ends a pair.
    PLATFORM_TABLES_WIDE __m512i entries(__m128i bytes, __m128i next, __mmask16 leads, __mmask16 ascii) const
    {
        // (The masked forms: GCC's unmasked ones start from an undefined vector it then warns of.)
        constexpr __mmask16 kAll = 0xFFFF;
        const __m512i first = _mm512_maskz_cvtepu8_epi32(kAll, bytes);
        const __m512i index = _mm512_sub_epi32(
            _mm512_or_si512(_mm512_maskz_slli_epi32(kAll, first, 8), _mm512_maskz_cvtepu8_epi32(kAll, next)),
            _mm512_set1_epi32(0x8000));
        const __m512i alone = _mm512_maskz_or_epi32(ascii, first, _mm512_set1_epi32(0x01000000));
        if (leads == 0)
            return alone;
        return _mm512_mask_i32gather_epi32(alone, leads, index, pairs_.data(), 4);
    }

    // Up to blockEnd 32 bytes at a time. Where the bytes from 80 run together, the pairs start at the
    // run's first byte (as the character reading finds them); a lead that ends a run takes the ASCII byte
    // after it. The bytes' entries are looked up together, and their UTF-8 bytes pressed together and
    // stored at once. Where the 32 bytes hold a lead that is no pair's (a bad byte, or a byte alone), the
    // character reading takes them and some bytes after them.
    PLATFORM_TABLES_WIDE Cursor readWide(Cursor at, std::size_t blockEnd, std::string_view substitute, bool refuse) const
    {
        // Before fastEnd, 33 bytes may be read at the cursor.
        const std::size_t fastEnd = blockEnd >= 33 ? blockEnd - 33 : 0;
        const unsigned char* const in = at.in;
        // In each dword's four bytes, the index of the byte holding the length, and the byte's own place.
        const __m512i lengthBytes = _mm512_set4_epi32(0x0F0F0F0F, 0x0B0B0B0B, 0x07070707, 0x03030303);
        const __m512i lengthBits = _mm512_set1_epi8(static_cast<char>(kLengthBits));
        const __m512i places = _mm512_set1_epi32(0x03020100);
        const __m512i one = _mm512_set1_epi32(1);
        const __m512i pair = _mm512_set1_epi32(static_cast<int>(kAlone - 1));
        // The entries of the leads read, or-ed together: whether a pair took or gave ASCII.
        __m512i taken = _mm512_setzero_si512();
        // 1 when the first byte (from 80 or ASCII) ends a pair begun by the last byte of the 32 before.
        std::uint64_t carried = 0;
        // How many bytes the character reading takes where the wide reading cannot go on.
        constexpr std::size_t kFewBytes = 64;
        std::size_t slowly = kFewBytes;
        while (at.i < fastEnd) {
            const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + at.i));
            const auto high = static_cast<std::uint32_t>(_mm256_movemask_epi8(bytes));
            if ((high | carried) == 0) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(at.to), bytes);
                at.to += 32;
                at.i += 32;
                continue;
            }
            const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + at.i + 1));
            const auto nextHigh = static_cast<std::uint32_t>(_mm256_movemask_epi8(next));
            // A run of bytes from 80 starts with a lead, and each pair's second byte follows its lead.
            const std::uint64_t leads = everySecondOfRuns(high & ~carried);
            const std::uint64_t ascii = ~(high | carried | (leads & ~static_cast<std::uint64_t>(nextHigh)) << 1);
            const auto leads0 = static_cast<__mmask16>(leads);
            const auto leads1 = static_cast<__mmask16>(leads >> 16);
            const __m512i low = entries(_mm256_castsi256_si128(bytes), _mm256_castsi256_si128(next), leads0,
                                        static_cast<__mmask16>(ascii));
            const __m512i upper = entries(_mm256_extracti128_si256(bytes, 1), _mm256_extracti128_si256(next, 1),
                                          leads1, static_cast<__mmask16>(ascii >> 16));
            const bool allPairs = (_mm512_mask_cmpge_epu32_mask(leads0, _mm512_sub_epi32(low, one), pair) |
                                   _mm512_mask_cmpge_epu32_mask(leads1, _mm512_sub_epi32(upper, one), pair)) == 0;
            if (allPairs) [[likely]] {
                taken = _mm512_mask_or_epi32(taken, leads0, taken, low);
                taken = _mm512_mask_or_epi32(taken, leads1, taken, upper);
                const __mmask64 lowBytes =
                    _mm512_cmplt_epu8_mask(places, _mm512_and_si512(_mm512_shuffle_epi8(low, lengthBytes), lengthBits));
                const __mmask64 upperBytes = _mm512_cmplt_epu8_mask(
                    places, _mm512_and_si512(_mm512_shuffle_epi8(upper, lengthBytes), lengthBits));
                _mm512_storeu_si512(at.to, _mm512_maskz_compress_epi8(lowBytes, low));
                at.to += _mm_popcnt_u64(lowBytes);
                _mm512_storeu_si512(at.to, _mm512_maskz_compress_epi8(upperBytes, upper));
                at.to += _mm_popcnt_u64(upperBytes);
                at.i += 32;
                carried = leads >> 31;
                continue;
            }
            // Bytes alone come in numbers in some texts (the half-width kana of code page 932): each time
            // the wide reading fails in a block, the character reading goes on twice as long. 32 bytes
            // read wide between them do not shorten it again: such text has them, and starting over
            // from a few bytes made it slower than reading it a character at a time.
            at.i += carried;
            carried = 0;
            at = readCharacters(at, std::min(blockEnd, at.i + slowly), substitute, refuse);
            if (at.refused)
                return at;
            slowly = std::min<std::size_t>(2 * slowly, kBlock);
        }
        at.i += carried;
        if (_mm512_test_epi32_mask(taken, _mm512_set1_epi32(static_cast<int>(kTakesAscii))) != 0)
            at.flags |= kTakesAscii;
        while (at.i < blockEnd) {
            if (!readOne(at, substitute, refuse))
                return refused(at);
        }
        return at;
    }
#endif

    std::array<Character, 128> single_{};
    std::vector<Character> pairs_;
    bool usable_ = true;
};

// The tables of the double-byte code page of that name ("CP932", "CP936", "CP949", "CP950"), made on
// first use; none for other names, or when iconv lacks the code page.
const DoubleByteCodePage* doubleByteCodePage(std::string_view name)
{
    static constexpr std::array<std::string_view, 4> kNames = {"CP932", "CP936", "CP949", "CP950"};
    const auto it = std::find(kNames.begin(), kNames.end(), name);
    if (it == kNames.end())
        return nullptr;
    static std::array<std::optional<DoubleByteCodePage>, kNames.size()> pages;
    static std::array<std::once_flag, kNames.size()> made;
    const auto index = static_cast<std::size_t>(it - kNames.begin());
    std::call_once(made[index], [&] {
        try {
            pages[index].emplace(kNames[index].data());
        } catch (const std::runtime_error&) {
        }
    });
    const std::optional<DoubleByteCodePage>& page = pages[index];
    return page && page->usable() ? &*page : nullptr;
}

}  // namespace

std::string cp936ToUtf8(std::string_view bytes)
{
    std::optional<std::string> text = charsetToUtf8(bytes, "CP936");
    if (!text)
        throw std::runtime_error("iconv cannot convert from CP936 to UTF-8");
    return std::move(*text);
}

std::optional<std::string> charsetToUtf8(std::string_view bytes, const std::string& charset, BadBytes bad,
                                         bool* asciiKept)
{
    return charsetToUtf8(bytes, charset, bad, asciiKept, fastestTableReading());
}

TableReading fastestTableReading()
{
    return byteCompressRuns() ? TableReading::Wide : TableReading::Characters;
}

std::optional<std::string> charsetToUtf8(std::string_view bytes, const std::string& charset, BadBytes bad,
                                         bool* asciiKept, TableReading reading)
{
    if (asciiKept)
        *asciiKept = false;
    // A "/" would pass options ("//IGNORE") on to iconv rather than name a charset.
    if (charset.empty() || charset.find('/') != std::string::npos)
        return std::nullopt;
    if (const DoubleByteCodePage* page = doubleByteCodePage(charset)) {
        std::string out;
        const bool wide = reading == TableReading::Wide && byteCompressRuns();
        if (!page->decode(bytes, out, kReplacement, bad == BadBytes::Refuse, wide, asciiKept))
            return std::nullopt;
        return out;
    }
    std::optional<Iconv> codec;
    try {
        codec.emplace("UTF-8", charset.c_str());
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
    std::string out;
    if (!codec->convert(bytes, out, kReplacement, false, bad == BadBytes::Refuse))
        return std::nullopt;
    return out;
}

bool charsetToUtf8(std::string_view bytes, const std::string& charset, BadBytes bad, TextBuffer& text,
                   bool* asciiKept, DecodeProgress* progress)
{
    if (asciiKept)
        *asciiKept = false;
    if (const DoubleByteCodePage* page = doubleByteCodePage(charset))
        return page->decode(bytes, text, kReplacement, bad == BadBytes::Refuse,
                            fastestTableReading() == TableReading::Wide, asciiKept, progress);
    std::optional<std::string> out = charsetToUtf8(bytes, charset, bad, asciiKept);
    if (out)
        text.append(*out);
    return out.has_value();
}

std::optional<std::string> big5ToUtf8(std::string_view bytes, BadBytes bad, bool* asciiKept)
{
    std::optional<std::string> text = charsetToUtf8(bytes, "CP950", bad, asciiKept);
    if (!text)
        return text;
    // U+F6B1..U+F7E1 in UTF-8: EF 9A B1 .. EF 9F A1.
    const std::string_view decoded = *text;
    std::size_t at = decoded.find('\xEF');
    if (at == std::string_view::npos)
        return text;
    const std::vector<std::string>& eten = etenCharacters();
    std::string out;
    out.reserve(decoded.size());
    std::size_t copied = 0;
    for (; at != std::string_view::npos && at + 3 <= decoded.size(); at = decoded.find('\xEF', at + 1)) {
        const char32_t code = (static_cast<char32_t>(static_cast<unsigned char>(decoded[at + 1]) & 0x3F) << 6) |
                              (static_cast<unsigned char>(decoded[at + 2]) & 0x3F) | 0xF000;
        if (code < kEtenFirst || code >= kEtenFirst + kEtenCodes || eten[code - kEtenFirst].empty())
            continue;
        out.append(decoded.substr(copied, at - copied));
        out.append(eten[code - kEtenFirst]);
        if (asciiKept && eten[code - kEtenFirst].size() == 1)
            *asciiKept = false;
        copied = at + 3;
    }
    out.append(decoded.substr(copied));
    return out;
}

std::string utf8ToCp936(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    Iconv codec("CP936", "UTF-8");
    // Skip whole ill-formed sequences ourselves so a stray byte becomes exactly one "?".
    const std::string clean = sanitizeUtf8(text);
    codec.convert(clean, out, "?", true);
    return out;
}

namespace {

// In well-formed text the largest byte is the lead of the longest sequence.
std::size_t longestOfLargest(unsigned char top)
{
    return top < 0x80 ? 1 : top < 0xE0 ? 2 : top < 0xF0 ? 3 : 4;
}

#ifdef PLATFORM_UTF8_AVX2
#define PLATFORM_AVX2 __attribute__((target("avx2")))
#define PLATFORM_AVX512 __attribute__((target("avx2,avx512f,avx512bw")))

// The check with many bytes to a vector, each byte judged by the high and low half of the byte before it
// and the high half of its own, looked up in three tables of sixteen entries whose bits name what may go
// wrong; a byte is bad when a bit is set in all three. Whether a continuation byte is owed two or three
// bytes after a lead is checked apart.
struct Utf8Tables {
    using Table = std::array<std::uint8_t, 16>;
    static constexpr std::uint8_t kTooShort = 1 << 0;  // a lead not followed by a continuation byte
    static constexpr std::uint8_t kTooLong = 1 << 1;   // a continuation byte after ASCII
    static constexpr std::uint8_t kOverlong3 = 1 << 2;  // E0 then 80..9F
    static constexpr std::uint8_t kTooLarge = 1 << 3;   // F4 then 90..BF, or F5..FF
    static constexpr std::uint8_t kSurrogate = 1 << 4;  // ED then A0..BF
    static constexpr std::uint8_t kOverlong2 = 1 << 5;  // C0, C1
    static constexpr std::uint8_t kTooLarge1000 = 1 << 6;  // F5..FF then 80..8F
    static constexpr std::uint8_t kOverlong4 = 1 << 6;     // F0 then 80..8F
    static constexpr std::uint8_t kTwoContinuations = 1 << 7;
    static constexpr std::uint8_t kCarry = kTooShort | kTooLong | kTwoContinuations;
    static constexpr std::uint8_t kAbove = kCarry | kTooLarge | kTooLarge1000;
    static constexpr std::uint8_t k80 = kTooLong | kOverlong2 | kTwoContinuations | kOverlong3 | kTooLarge1000 | kOverlong4;
    static constexpr std::uint8_t k90 = kTooLong | kOverlong2 | kTwoContinuations | kOverlong3 | kTooLarge;
    static constexpr std::uint8_t kA0 = kTooLong | kOverlong2 | kTwoContinuations | kSurrogate | kTooLarge;
    // By the high half of the byte before.
    static constexpr Table kFirstHigh = {
        kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong,
        kTwoContinuations, kTwoContinuations, kTwoContinuations, kTwoContinuations,
        kTooShort | kOverlong2, kTooShort, kTooShort | kOverlong3 | kSurrogate,
        kTooShort | kTooLarge | kTooLarge1000 | kOverlong4,
    };
    // By the low half of the byte before.
    static constexpr Table kFirstLow = {
        kCarry | kOverlong3 | kOverlong2 | kOverlong4, kCarry | kOverlong2, kCarry, kCarry,
        kCarry | kTooLarge, kAbove, kAbove, kAbove, kAbove, kAbove, kAbove, kAbove, kAbove,
        kAbove | kSurrogate, kAbove, kAbove,
    };
    // By the high half of the byte itself.
    static constexpr Table kSecondHigh = {
        kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
        k80, k90, kA0, kA0, kTooShort, kTooShort, kTooShort, kTooShort,
    };
};

// 32 bytes to a vector.
class Utf8Vectors : Utf8Tables {
public:
    PLATFORM_AVX2 Utf8Vectors()
        : firstHigh_(lanes(kFirstHigh)), firstLow_(lanes(kFirstLow)), secondHigh_(lanes(kSecondHigh)),
          lowHalf_(_mm256_set1_epi8(0x0F)), third_(_mm256_set1_epi8(static_cast<char>(0xE0 - 0x80))),
          fourth_(_mm256_set1_epi8(static_cast<char>(0xF0 - 0x80))), highBit_(_mm256_set1_epi8(static_cast<char>(0x80))),
          before_(_mm256_setzero_si256()), bad_(_mm256_setzero_si256()), largest_(_mm256_setzero_si256())
    {
    }

    PLATFORM_AVX2 inline __attribute__((always_inline)) void check(__m256i in)
    {
        const __m256i joined = _mm256_permute2x128_si256(before_, in, 0x21);
        const __m256i before1 = _mm256_alignr_epi8(in, joined, 15);
        const __m256i before2 = _mm256_alignr_epi8(in, joined, 14);
        const __m256i before3 = _mm256_alignr_epi8(in, joined, 13);
        const __m256i special = _mm256_and_si256(
            _mm256_and_si256(_mm256_shuffle_epi8(firstHigh_, _mm256_and_si256(_mm256_srli_epi16(before1, 4), lowHalf_)),
                             _mm256_shuffle_epi8(firstLow_, _mm256_and_si256(before1, lowHalf_))),
            _mm256_shuffle_epi8(secondHigh_, _mm256_and_si256(_mm256_srli_epi16(in, 4), lowHalf_)));
        const __m256i owed = _mm256_and_si256(
            _mm256_or_si256(_mm256_subs_epu8(before2, third_), _mm256_subs_epu8(before3, fourth_)), highBit_);
        bad_ = _mm256_or_si256(bad_, _mm256_xor_si256(owed, special));
        largest_ = _mm256_max_epu8(largest_, in);
        before_ = in;
    }

    PLATFORM_AVX2 inline __attribute__((always_inline)) bool bad() const { return !_mm256_testz_si256(bad_, bad_); }

    PLATFORM_AVX2 unsigned char largest() const
    {
        alignas(32) std::array<unsigned char, 32> tops;
        _mm256_store_si256(reinterpret_cast<__m256i*>(tops.data()), largest_);
        return *std::max_element(tops.begin(), tops.end());
    }

private:
    PLATFORM_AVX2 static __m256i lanes(const Table& table)
    {
        return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table.data())));
    }

    __m256i firstHigh_, firstLow_, secondHigh_, lowHalf_, third_, fourth_, highBit_;
    __m256i before_, bad_, largest_;
};

// 64 bytes to a vector: the bytes before each byte come from the 16-byte lane before its own, the first
// lane's from the last lane of the vector before.
class Utf8WideVectors : Utf8Tables {
public:
    PLATFORM_AVX512 Utf8WideVectors()
        : firstHigh_(lanes(kFirstHigh)), firstLow_(lanes(kFirstLow)), secondHigh_(lanes(kSecondHigh)),
          lowHalf_(_mm512_set1_epi8(0x0F)), third_(_mm512_set1_epi8(static_cast<char>(0xE0 - 0x80))),
          fourth_(_mm512_set1_epi8(static_cast<char>(0xF0 - 0x80))), highBit_(_mm512_set1_epi8(static_cast<char>(0x80))),
          before_(_mm512_setzero_si512()), bad_(_mm512_setzero_si512()), largest_(_mm512_setzero_si512())
    {
    }

    PLATFORM_AVX512 inline __attribute__((always_inline)) void check(__m512i in)
    {
        const __m512i joined = _mm512_maskz_alignr_epi64(0xFF, in, before_, 6);
        const __m512i before1 = _mm512_alignr_epi8(in, joined, 15);
        const __m512i before2 = _mm512_alignr_epi8(in, joined, 14);
        const __m512i before3 = _mm512_alignr_epi8(in, joined, 13);
        const __m512i special = _mm512_and_si512(
            _mm512_and_si512(_mm512_shuffle_epi8(firstHigh_, _mm512_and_si512(_mm512_srli_epi16(before1, 4), lowHalf_)),
                             _mm512_shuffle_epi8(firstLow_, _mm512_and_si512(before1, lowHalf_))),
            _mm512_shuffle_epi8(secondHigh_, _mm512_and_si512(_mm512_srli_epi16(in, 4), lowHalf_)));
        const __m512i owed = _mm512_and_si512(
            _mm512_or_si512(_mm512_subs_epu8(before2, third_), _mm512_subs_epu8(before3, fourth_)), highBit_);
        bad_ = _mm512_or_si512(bad_, _mm512_xor_si512(owed, special));
        largest_ = _mm512_max_epu8(largest_, in);
        before_ = in;
    }

    PLATFORM_AVX512 inline __attribute__((always_inline)) bool bad() const
    {
        return _mm512_test_epi8_mask(bad_, bad_) != 0;
    }

    PLATFORM_AVX512 unsigned char largest() const
    {
        alignas(64) std::array<unsigned char, 64> tops;
        _mm512_store_si512(tops.data(), largest_);
        return *std::max_element(tops.begin(), tops.end());
    }

private:
    PLATFORM_AVX512 static __m512i lanes(const Table& table)
    {
        return _mm512_maskz_broadcast_i32x4(0xFFFF, _mm_loadu_si128(reinterpret_cast<const __m128i*>(table.data())));
    }

    __m512i firstHigh_, firstLow_, secondHigh_, lowHalf_, third_, fourth_, highBit_;
    __m512i before_, bad_, largest_;
};

PLATFORM_AVX2 std::optional<std::size_t> longestUtf8SequenceAvx2(std::string_view text)
{
    Utf8Vectors vectors;
    const char* data = text.data();
    const std::size_t size = text.size();
    std::size_t at = 0;
    for (; at + 64 <= size; at += 64) {
        vectors.check(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at)));
        vectors.check(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at + 32)));
        if (vectors.bad())
            return std::nullopt;
    }
    // The rest is copied into zeros, and zeros after the text end any sequence it cuts short.
    for (; at < size; at += 32) {
        alignas(32) std::array<char, 32> rest{};
        std::memcpy(rest.data(), data + at, std::min<std::size_t>(32, size - at));
        vectors.check(_mm256_load_si256(reinterpret_cast<const __m256i*>(rest.data())));
    }
    vectors.check(_mm256_setzero_si256());
    if (vectors.bad())
        return std::nullopt;
    return size == 0 ? 0 : longestOfLargest(vectors.largest());
}

PLATFORM_AVX512 std::optional<std::size_t> longestUtf8SequenceWide(std::string_view text)
{
    Utf8WideVectors vectors;
    const char* data = text.data();
    const std::size_t size = text.size();
    std::size_t at = 0;
    for (; at + 128 <= size; at += 128) {
        vectors.check(_mm512_loadu_si512(data + at));
        vectors.check(_mm512_loadu_si512(data + at + 64));
        if (vectors.bad())
            return std::nullopt;
    }
    for (; at < size; at += 64) {
        alignas(64) std::array<char, 64> rest{};
        std::memcpy(rest.data(), data + at, std::min<std::size_t>(64, size - at));
        vectors.check(_mm512_load_si512(rest.data()));
    }
    vectors.check(_mm512_setzero_si512());
    if (vectors.bad())
        return std::nullopt;
    return size == 0 ? 0 : longestOfLargest(vectors.largest());
}
#endif

std::optional<std::size_t> longestUtf8SequenceBytewise(std::string_view text)
{
    // Blocks of 64 bytes, each byte judged by itself and the three before it with no branch, so that the
    // compiler checks many bytes at once (runs of Chinese, Japanese or Korean text between markup defeat
    // any check sequence by sequence). A byte is a continuation byte exactly when a lead before it asks
    // for one; no byte is one UTF-8 never holds (C0, C1, F5..FF); the byte after E0, ED, F0 and F4 keeps
    // out overlongs, surrogates and code points above U+10FFFF. Every byte's verdict is kept in its own
    // lane of bad, so that a block ends with no sum across lanes but the check that ends the reading at
    // the first bad block.
    constexpr std::size_t kBlock = 64;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    // A block that does not lie whole in the text after three bytes of it is copied here: the three
    // bytes before it, then the block, then zeros (which complete nothing, so a cut sequence is bad).
    std::array<unsigned char, 3 + kBlock> copy{};
    std::array<unsigned char, kBlock> bad{};
    std::array<unsigned char, kBlock> largest{};
    for (std::size_t at = 0; at < size; at += kBlock) {
        const std::size_t length = std::min(kBlock, size - at);
        const unsigned char* before = copy.data();  // three bytes before the block's first
        if (length == kBlock && at >= 3) {
            before = bytes + at - 3;
        } else {
            std::memcpy(copy.data() + 3, bytes + at, length);
            std::fill(copy.begin() + 3 + static_cast<std::ptrdiff_t>(length), copy.end(), 0);
        }
        for (std::size_t i = 0; i < kBlock; ++i) {
            const unsigned char b = before[i + 3];
            const unsigned char p1 = before[i + 2];
            const unsigned char p2 = before[i + 1];
            const unsigned char p3 = before[i];
            const unsigned char continuation = (b & 0xC0) == 0x80;
            const unsigned char wanted = (p1 >= 0xC0) | (p2 >= 0xE0) | (p3 >= 0xF0);
            bad[i] |= (continuation ^ wanted) | ((b & 0xFE) == 0xC0) | (b >= 0xF5) | ((p1 == 0xE0) & (b < 0xA0)) |
                      ((p1 == 0xED) & (b > 0x9F)) | ((p1 == 0xF0) & (b < 0x90)) | ((p1 == 0xF4) & (b > 0x8F));
            largest[i] = std::max(largest[i], b);
        }
        std::memcpy(copy.data(), before + kBlock, 3);
        std::uint64_t anyBad = 0;
        for (std::size_t k = 0; k < kBlock; k += 8) {
            std::uint64_t lanes;
            std::memcpy(&lanes, bad.data() + k, 8);
            anyBad |= lanes;
        }
        if (anyBad != 0)
            return std::nullopt;
    }
    // A text that ends a block exactly may still end inside a sequence.
    if ((size >= 1 && bytes[size - 1] >= 0xC0) || (size >= 2 && bytes[size - 2] >= 0xE0) ||
        (size >= 3 && bytes[size - 3] >= 0xF0))
        return std::nullopt;
    if (size == 0)
        return 0;
    return longestOfLargest(*std::max_element(largest.begin(), largest.end()));
}

}  // namespace

std::optional<std::size_t> longestUtf8Sequence(std::string_view text)
{
    return longestUtf8Sequence(text, Utf8Checking::Wide);
}

std::optional<std::size_t> longestUtf8Sequence(std::string_view text, Utf8Checking checking)
{
#ifdef PLATFORM_UTF8_AVX2
    static const bool avx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    if (checking == Utf8Checking::Wide && byteCompressRuns())
        return longestUtf8SequenceWide(text);
    if (checking != Utf8Checking::Bytes && avx2)
        return longestUtf8SequenceAvx2(text);
#else
    (void)checking;
#endif
    return longestUtf8SequenceBytewise(text);
}

bool isValidUtf8(std::string_view text)
{
    return longestUtf8Sequence(text).has_value();
}

Utf8Census utf8Census(std::string_view text)
{
    Utf8Census census;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = sequenceLength(text, i);
        if (n == 0)
            ++census.illFormed;
        else if (n > 1)
            ++census.multiByte;
        i += n == 0 ? 1 : n;
    }
    return census;
}

std::string sanitizeUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = sequenceLength(text, i);
        if (n == 0) {
            out.append(kReplacement);
            ++i;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
    }
    return out;
}

std::size_t utf8Length(std::string_view text)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = sequenceLength(text, i);
        i += n == 0 ? 1 : n;
        ++count;
    }
    return count;
}

namespace {

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

DetectedMark detectByteOrderMark(std::string_view bytes)
{
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return {ByteOrderMark::Utf8, 3};
    if (bytes.starts_with("\xFF\xFE"))
        return {ByteOrderMark::Utf16LE, 2};
    if (bytes.starts_with("\xFE\xFF"))
        return {ByteOrderMark::Utf16BE, 2};
    return {};
}

std::string utf16ToUtf8(std::string_view bytes, bool bigEndian)
{
    std::string out;
    out.reserve(bytes.size() * 3 / 2);
    const auto unit = [&](std::size_t i) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char32_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
    };
    std::size_t i = 0;
    for (; i + 2 <= bytes.size(); i += 2) {
        const char32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 4 <= bytes.size()) {
            const char32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        if (u >= 0xD800 && u <= 0xDFFF)
            out.append(kReplacement);
        else
            appendUtf8(out, u);
    }
    if (i < bytes.size())
        out.append(kReplacement);
    return out;
}

std::string decodeTextFile(std::string_view bytes)
{
    const DetectedMark mark = detectByteOrderMark(bytes);
    const std::string_view body = bytes.substr(mark.length);
    switch (mark.mark) {
    case ByteOrderMark::Utf8:
        return sanitizeUtf8(body);
    case ByteOrderMark::Utf16LE:
        return utf16ToUtf8(body, false);
    case ByteOrderMark::Utf16BE:
        return utf16ToUtf8(body, true);
    case ByteOrderMark::None:
        break;
    }
    return cp936ToUtf8(body);
}

std::vector<std::string_view> splitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

}  // namespace platform
