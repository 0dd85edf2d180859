#include "records/SgfTextValue.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/core/WideVectors.h"
#include "records/SgfText.h"

namespace records {
namespace {

using namespace sgftext;

// What the writer does with each byte: copy it, upper-case it, drop it (blanks), or look at it (an
// escape, "<", ">").
enum class ByteKind : std::uint8_t { Copy, Upper, Drop, Special };

constexpr std::array<ByteKind, 256> kByteKinds = [] {
    std::array<ByteKind, 256> kinds{};
    for (int c = 'a'; c <= 'z'; ++c)
        kinds[static_cast<std::size_t>(c)] = ByteKind::Upper;
    for (char c : {' ', '\r', '\n', '\t'})
        kinds[static_cast<unsigned char>(c)] = ByteKind::Drop;
    for (char c : {'\\', '<', '>'})
        kinds[static_cast<unsigned char>(c)] = ByteKind::Special;
    return kinds;
}();

// Each byte upper-cased, and 0 for the blanks that the writer drops, 1 for the others.
struct PlainBytes {
    std::array<char, 256> upper{};
    std::array<std::uint8_t, 256> kept{};
};
constexpr PlainBytes kPlainBytes = [] {
    PlainBytes bytes;
    for (std::size_t c = 0; c < 256; ++c) {
        bytes.upper[c] = static_cast<char>(kByteKinds[c] == ByteKind::Upper ? c - 'a' + 'A' : c);
        bytes.kept[c] = kByteKinds[c] == ByteKind::Drop ? 0 : 1;
    }
    return bytes;
}();

// Of eight bytes, the lowest that is an escape, "<" or ">" has its high bit set (as bytesBelow); 0 when
// there is none.
constexpr std::uint64_t escapesAndAngles(std::uint64_t chunk)
{
    const auto equal = [&](char c) { return bytesBelow(chunk ^ (kOnes * static_cast<std::uint8_t>(c)), 1); };
    return equal('\\') | equal('<') | equal('>');
}
static_assert(escapesAndAngles(0x4142432045464748ull) == 0);
static_assert((escapesAndAngles(0x4142433C45464748ull) & 0xFFFFFFFFFFull) == 0x8000000000ull);
static_assert((escapesAndAngles(0x5C424344454647E4ull) & 0xFF) == 0);

// Eight bytes with every ASCII lower-case letter upper-cased; bytes from 0x80 stay.
constexpr std::uint64_t upperAscii(std::uint64_t chunk)
{
    // A byte b below 0x80 gets its high bit from b + 0x1F when b is 0x61 ("a") or more, and from b + 0x05
    // when b is above 0x7A ("z"); neither sum carries into the next byte.
    const std::uint64_t ascii = chunk & ~kHighBits;
    const std::uint64_t lower = ((ascii + kOnes * 0x1F) & ~(ascii + kOnes * 0x05)) & ~chunk & kHighBits;
    return chunk - (lower >> 2);
}
static_assert(upperAscii(0x7B7A61604142207Aull) == 0x7B5A41604142205Aull);
static_assert(upperAscii(0xE4B8ADE69687E4B8ull) == 0xE4B8ADE69687E4B8ull);

#define RECORDS_ALWAYS_INLINE inline __attribute__((always_inline))

// Blocks of a value's bytes as the writer writes them, up to the first escape, "<" or ">": ASCII letters
// upper-cased, blanks dropped. take(from, count, to, written, taken) looks at count bytes (from 1 to
// kBytes; 2 * kBytes may be read), writes up to 2 * kBytes bytes from to, of which the first written are
// the text, and returns whether it stopped at an escape or angle, taken being where. (The caller moves on
// by count when it did not: the next block's place then waits for no byte of this one.)
struct ByteBlock {
    static constexpr std::size_t kBytes = 0;
    static bool take(const char*, std::size_t, char*, std::size_t&, std::size_t&) { return false; }
};

#if defined(__SSE2__)
struct NarrowBlock {
    static constexpr std::size_t kBytes = 16;

    static RECORDS_ALWAYS_INLINE bool take(const char* from, std::size_t count, char* to, std::size_t& written,
                                           std::size_t& taken)
    {
        const auto load = [&](std::size_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at)); };
        const auto upper = [](__m128i bytes) {
            // "a" to "z" moved to the lowest 26 signed bytes.
            const __m128i shifted = _mm_add_epi8(bytes, _mm_set1_epi8(static_cast<char>(0x80 - 'a')));
            const __m128i lower = _mm_cmplt_epi8(shifted, _mm_set1_epi8(static_cast<char>(0x80 + 26)));
            return _mm_sub_epi8(bytes, _mm_and_si128(lower, _mm_set1_epi8(0x20)));
        };
        const __m128i bytes = load(0);
        const auto equal = [&](char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
        const __m128i specials = _mm_or_si128(_mm_or_si128(equal('\\'), equal('<')), equal('>'));
        const auto special = static_cast<unsigned>(_mm_movemask_epi8(specials));
        const bool stops = (special & ((1u << count) - 1)) != 0;
        taken = static_cast<std::size_t>(std::countr_zero(special | 1u << count));
        const __m128i blanks =
            _mm_or_si128(_mm_or_si128(equal(' '), equal('\n')), _mm_or_si128(equal('\r'), equal('\t')));
        unsigned drop = static_cast<unsigned>(_mm_movemask_epi8(blanks)) & ((1u << taken) - 1);
        if (drop == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to), upper(bytes));
            written = taken;
            return stops;
        }
        // The runs between the blanks, each read again from where it starts and written where the one
        // before ends (the 16 bytes of a register cannot be shifted by a count known only at run time,
        // and read back from memory right after they were stored they would wait for the store).
        char* at = to;
        std::size_t runStart = 0;
        drop |= 1u << taken;
        do {
            const auto blank = static_cast<std::size_t>(std::countr_zero(drop));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(at), upper(load(runStart)));
            at += blank - runStart;
            runStart = blank + 1;
            drop &= drop - 1;
        } while (drop != 0);
        written = static_cast<std::size_t>(at - to);
        return stops;
    }
};
#endif

#if defined(__x86_64__) && defined(__GNUC__)
#define RECORDS_WIDE_BLOCKS 1
#define RECORDS_WIDE_TARGET __attribute__((target("avx512bw,avx512vl,avx512vbmi,avx512vbmi2")))

// With the byte compress: 64 bytes at once, escapes and angles included. take writes the text of the
// count bytes at from (1 to 64; 64 are read) from to, and returns how many it took: count, or one fewer
// where the last byte read is an escape whose byte comes after it. It writes up to three bytes for each
// byte taken, and may write up to 64 bytes past them.
struct WideBlock {
    static constexpr std::size_t kBytes = 64;
    static constexpr char kBlank = 0x01;
    static constexpr char kBackslash = 0x02;
    static constexpr char kAngle = 0x04;    // "<", ">"
    static constexpr char kBracket = 0x08;  // "[", "]"
    static constexpr char kLower = 0x20;    // "a" to "z"
    static constexpr std::array<char, 128> kWideKinds = [] {
        std::array<char, 128> kinds{};
        for (char c : {' ', '\n', '\r', '\t'})
            kinds[static_cast<std::size_t>(c)] = kBlank;
        kinds['\\'] = kBackslash;
        kinds['<'] = kinds['>'] = kAngle;
        kinds['['] = kinds[']'] = kBracket;
        for (char c = 'a'; c <= 'z'; ++c)
            kinds[static_cast<std::size_t>(c)] = kLower;
        return kinds;
    }();

    static RECORDS_WIDE_TARGET inline std::size_t take(const char* from, std::size_t count, char*& to)
    {
        const auto first = [](std::size_t n) { return n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1; };
        const __m512i bytes = _mm512_loadu_si512(from);
        // Each byte's kind at once, looked up by its value (bytes from 0x80 have none).
        const __m512i kinds = _mm512_maskz_permutex2var_epi8(
            ~_mm512_movepi8_mask(bytes), _mm512_loadu_si512(kWideKinds.data()), bytes,
            _mm512_loadu_si512(kWideKinds.data() + 64));
        // (A lambda would not take the target of the function it is in.)
#define RECORDS_OF_KIND(kind) _mm512_test_epi8_mask(kinds, _mm512_set1_epi8(kind))
        const std::uint64_t backslashes = RECORDS_OF_KIND(kBackslash) & first(count);
        const std::uint64_t blanks = RECORDS_OF_KIND(kBlank);
        std::uint64_t wide = RECORDS_OF_KIND(kAngle);  // bytes written as a full-width character
        std::size_t taken = count;
        std::uint64_t escapes = 0;  // the backslashes that escape the byte after them
        if (backslashes != 0) {
            // In a run of backslashes every second one escapes the next, from the first of the run on.
            escapes = platform::everySecondOfRuns(backslashes);
            // A backslash that ends the value escapes nothing; one that ends the 64 bytes, the byte after them.
            if (count < 64)
                escapes &= first(count - 1);
            else if (escapes >> 63)
                taken = 63;
            wide |= RECORDS_OF_KIND(kBracket) & escapes << 1;
        }
#undef RECORDS_OF_KIND
        const std::uint64_t keep = ~(blanks | escapes) & first(taken);
        wide &= keep;
        // Lower-case letters are upper-cased by the 0x20 of their kind.
        const __m512i upper = _mm512_sub_epi8(bytes, _mm512_and_si512(kinds, _mm512_set1_epi8(kLower)));
        // The bytes kept before each full-width character are pressed together and stored, then its three
        // bytes: "<" EF BC 9C, "]" E3 80 91, ">" EF BC 9E, "[" E3 80 90 (by the byte's lowest two bits).
        // Where each piece goes is known from the masks alone, so the pieces need not wait for each other.
        static constexpr std::array<std::uint32_t, 4> kFullWidth = {0x9CBCEF, 0x9180E3, 0x9EBCEF, 0x9080E3};
        std::uint64_t done = 0;  // the bytes up to the last full-width character written
        std::size_t added = 0;   // two for each full-width character written
        for (std::uint64_t at = wide; at != 0; at &= at - 1) {
            const auto place = static_cast<std::size_t>(std::countr_zero(at));
            const std::uint64_t before = keep & first(place) & ~done;
            char* const piece = to + std::popcount(keep & done) + added;
            _mm512_storeu_si512(piece, _mm512_maskz_compress_epi8(before, upper));
            std::memcpy(piece + std::popcount(before), &kFullWidth[static_cast<unsigned char>(from[place]) & 3], 4);
            done = first(place + 1);
            added += 2;
        }
        _mm512_storeu_si512(to + std::popcount(keep & done) + added, _mm512_maskz_compress_epi8(keep & ~done, upper));
        to += std::popcount(keep) + added;
        return taken;
    }
};
#endif

// The text of raw from to: in blocks where 2 * kBytes bytes can be read (up to readEnd), eight or one
// at a time elsewhere.
template <typename Block>
RECORDS_ALWAYS_INLINE char* writeText(char* to, std::string_view raw, const char* readEnd)
{
    const auto put = [&](std::string_view piece) {
        std::memcpy(to, piece.data(), piece.size());
        to += piece.size();
    };
    const char* from = raw.data();
    const char* const end = from + raw.size();
    while (from < end) {
        bool atSpecial = false;  // from is at an escape, "<" or ">"
        if constexpr (Block::kBytes != 0) {
            if (readEnd - from >= static_cast<std::ptrdiff_t>(2 * Block::kBytes)) {
                std::size_t written = 0;
                std::size_t taken = 0;
                const std::size_t count = std::min<std::size_t>(Block::kBytes, static_cast<std::size_t>(end - from));
                atSpecial = Block::take(from, count, to, written, taken);
                to += written;
                if (!atSpecial) {
                    from += count;
                    continue;
                }
                from += taken;
            }
        }
        // Eight bytes at a time, as a block: written upper-cased at once when none is a blank or control
        // character (runs of Chinese, Japanese or Korean text), otherwise byte by byte, each blank written
        // over by the next byte.
        if (!atSpecial && end - from >= 8) {
            std::uint64_t chunk;
            std::memcpy(&chunk, from, 8);
            const std::uint64_t special = escapesAndAngles(chunk);
            if ((special | bytesBelow(chunk, 0x21)) == 0) {
                const std::uint64_t upper = upperAscii(chunk);
                std::memcpy(to, &upper, 8);
                to += 8;
                from += 8;
                continue;
            }
            const std::size_t plain = special == 0 ? 8 : static_cast<std::size_t>(std::countr_zero(special)) / 8;
            for (std::size_t k = 0; k < plain; ++k) {
                const auto byte = static_cast<unsigned char>(from[k]);
                *to = kPlainBytes.upper[byte];
                to += kPlainBytes.kept[byte];
            }
            from += plain;
            if (plain == 8)
                continue;
        }
        const char c = *from++;
        switch (kByteKinds[static_cast<unsigned char>(c)]) {
        case ByteKind::Copy:
            *to++ = c;
            break;
        case ByteKind::Upper:
            *to++ = static_cast<char>(c - 'a' + 'A');
            break;
        case ByteKind::Drop:
            break;
        case ByteKind::Special:
            if (c == '<') {
                put("＜");
            } else if (c == '>') {
                put("＞");
            } else if (from == end) {
                *to++ = c;  // a "\" that ends the value escapes nothing
            } else {
                const char escaped = *from++;
                if (escaped == ']')
                    put("】");
                else if (escaped == '[')
                    put("【");
                else if (escaped == '<')
                    put("＜");
                else if (escaped == '>')
                    put("＞");
                else if (!isBlank(escaped))
                    *to++ = upper(escaped);
            }
            break;
        }
    }
    return to;
}

char* writeTextByBytes(char* to, std::string_view raw, const char* readEnd)
{
    return writeText<ByteBlock>(to, raw, readEnd);
}

#if defined(__SSE2__)
char* writeTextByNarrowBlocks(char* to, std::string_view raw, const char* readEnd)
{
    return writeText<NarrowBlock>(to, raw, readEnd);
}
#endif

#ifdef RECORDS_WIDE_BLOCKS
// Flattened: the blocks are inlined into the loop, which takes this function's target.
RECORDS_WIDE_TARGET __attribute__((flatten)) char* writeTextByWideBlocks(char* to, std::string_view raw,
                                                                         const char* readEnd)
{
    const char* from = raw.data();
    const char* const end = from + raw.size();
    while (from < end && readEnd - from >= static_cast<std::ptrdiff_t>(WideBlock::kBytes))
        from += WideBlock::take(from, std::min<std::size_t>(WideBlock::kBytes, static_cast<std::size_t>(end - from)), to);
    // Each block ends where a byte is escaped by none before it: the rest is written as if it were a value.
    return writeText<ByteBlock>(to, std::string_view(from, static_cast<std::size_t>(end - from)), readEnd);
}
#endif

}  // namespace

bool SgfRunsTextBlocks(SgfTextBlocks blocks)
{
    switch (blocks) {
    case SgfTextBlocks::Bytes:
        return true;
    case SgfTextBlocks::Narrow:
#if defined(__SSE2__)
        return true;
#else
        return false;
#endif
    case SgfTextBlocks::Wide: {
#ifdef RECORDS_WIDE_BLOCKS
        return platform::byteCompressRuns();
#else
        return false;
#endif
    }
    }
    return false;
}

SgfTextBlocks SgfFastestTextBlocks()
{
    static const SgfTextBlocks fastest = SgfRunsTextBlocks(SgfTextBlocks::Wide)     ? SgfTextBlocks::Wide
                                         : SgfRunsTextBlocks(SgfTextBlocks::Narrow) ? SgfTextBlocks::Narrow
                                                                                    : SgfTextBlocks::Bytes;
    return fastest;
}

char* WriteSgfTextValue(char* to, std::string_view raw, const char* readEnd, SgfTextBlocks blocks)
{
    readEnd = std::max(readEnd, raw.data() + raw.size());
    // A kind the processor does not run falls back to the next narrower one.
    switch (blocks) {
    case SgfTextBlocks::Wide:
#ifdef RECORDS_WIDE_BLOCKS
        if (SgfRunsTextBlocks(SgfTextBlocks::Wide))
            return writeTextByWideBlocks(to, raw, readEnd);
#endif
        [[fallthrough]];
    case SgfTextBlocks::Narrow:
#if defined(__SSE2__)
        return writeTextByNarrowBlocks(to, raw, readEnd);
#else
        [[fallthrough]];
#endif
    case SgfTextBlocks::Bytes:
        break;
    }
    return writeTextByBytes(to, raw, readEnd);
}

}  // namespace records
