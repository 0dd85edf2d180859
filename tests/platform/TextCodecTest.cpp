#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <string>

#include "platform/core/TextBuffer.h"
#include "platform/core/TextCodec.h"

namespace {

using platform::cp936ToUtf8;
using platform::utf8ToCp936;

TEST(TextCodec, Cp936ConvertsBothWays)
{
    const std::string gbk = "\xD6\xD0\xCE\xC4 abc \xA3\xBA";  // 中文 abc ：
    EXPECT_EQ(cp936ToUtf8(gbk), "中文 abc ：");
    EXPECT_EQ(utf8ToCp936("中文 abc ："), gbk);
    EXPECT_EQ(cp936ToUtf8(""), "");
}

TEST(TextCodec, BadBytesAreSubstitutedAndTheRestIsKept)
{
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"\xFF" "abc", "\xEF\xBF\xBD" "abc"},                       // never a lead byte
        {"\xD6 abc", "\xEF\xBF\xBD abc"},                         // lead byte before a blank
        {"ab\xD6", "ab\xEF\xBF\xBD"},                               // lead byte at the end
        {"\xD6\xD0\xFF\xCE\xC4", "中\xEF\xBF\xBD" "文"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cp936ToUtf8(c.in), c.out);
    // Not representable in code page 936, or not UTF-8 at all: one "?" each.
    EXPECT_EQ(utf8ToCp936("a\xF0\x9F\x98\x80" "b"), "a?b");
    EXPECT_EQ(utf8ToCp936("a\xC3" "b"), "a?b");
}

TEST(TextCodec, Utf8Validation)
{
    struct Case {
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {"", true},          {"plain", true},         {"中文", true},
        {"\xF0\x9F\x98\x80", true}, {"\xC0\xAF", false}, {"\xED\xA0\x80", false},
        {"\xE4\xB8", false}, {"\x80", false},         {"\xF4\x90\x80\x80", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::isValidUtf8(c.text), c.valid) << c.text;
    EXPECT_EQ(platform::sanitizeUtf8("a\x80" "b"), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(platform::utf8Length("a中b"), 3u);

    // The longest sequence, past runs of ASCII read eight bytes at a time.
    struct Longest {
        std::string text;
        std::optional<std::size_t> longest;
    };
    const Longest longest[] = {
        {"", 0},   {"plain text, twenty", 1}, {"twenty-two characters\xD1\x84", 2}, {"ф中", 3},
        {"\xF0\x9F\x98\x80 and more", 4}, {"eight ch\x80", std::nullopt}, {"ascii ascii ascii \xE4\xB8", std::nullopt},
    };
    for (const auto& c : longest)
        EXPECT_EQ(platform::longestUtf8Sequence(c.text), c.longest) << c.text;
    const platform::Utf8Census census = platform::utf8Census("中a\x80\xD1\x84\xFF\xE4\xB8");
    EXPECT_EQ(census.multiByte, 2u);
    EXPECT_EQ(census.illFormed, 4u);

    // Each check (64 bytes at a time, 32, and byte by byte) agrees with the sequence-by-sequence reading
    // on random texts made of UTF-8's kinds of bytes (ASCII, continuation bytes, and leads with their edge
    // values), short ones and ones of several vectors.
    const unsigned char kinds[] = {'a', ' ', 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF,
                                   0xE0, 0xE4, 0xED, 0xEF, 0xF0, 0xF1, 0xF4, 0xF5, 0xFF};
    using platform::Utf8Checking;
    for (const Utf8Checking checking : {Utf8Checking::Wide, Utf8Checking::Avx2, Utf8Checking::Bytes}) {
        SCOPED_TRACE(static_cast<int>(checking));
        std::uint32_t state = 7;
        for (int round = 0; round < 40000; ++round) {
            std::string text;
            const int length = 1 + (round % 2 ? round % 23 : round % 300);
            for (int i = 0; i < length; ++i) {
                state = state * 1664525u + 1013904223u;
                text += static_cast<char>(kinds[(state >> 24) % std::size(kinds)]);
            }
            const bool wellFormed = platform::utf8Census(text).illFormed == 0;
            ASSERT_EQ(platform::longestUtf8Sequence(text, checking).has_value(), wellFormed) << round;
        }

        // Texts of several blocks of 128 bytes, shifted so that sequences straddle every block and vector
        // boundary: every prefix is judged as the sequence-by-sequence reading judges it (a text may end
        // inside a sequence right at a boundary), and a stray continuation byte is found wherever it stands.
        std::string mixed;
        for (int i = 0; i < 24; ++i)
            mixed += "ab\xE4\xB8\xAD\xF0\x9F\x98\x80\xD1\x84 ";
        for (std::size_t shift = 0; shift < 9; ++shift) {
            const std::string text = std::string(shift, 'x') + mixed;
            for (std::size_t length = 0; length <= text.size(); ++length) {
                const std::string prefix = text.substr(0, length);
                const bool wellFormed = platform::utf8Census(prefix).illFormed == 0;
                ASSERT_EQ(platform::longestUtf8Sequence(prefix, checking).has_value(), wellFormed)
                    << shift << " " << length;
            }
            EXPECT_EQ(platform::longestUtf8Sequence(text, checking), 4u);
            for (std::size_t at = 0; at < text.size(); at += 7) {
                std::string damaged = text;
                damaged.insert(at, 1, '\x80');
                EXPECT_EQ(platform::longestUtf8Sequence(damaged, checking), std::nullopt) << shift << " " << at;
            }
        }
    }
}

TEST(TextCodec, OtherCharsetsRefuseOrReplaceBadBytes)
{
    using platform::BadBytes;
    EXPECT_EQ(platform::charsetToUtf8("\xC8\xE6 a", "CP949"), "흑 a");
    EXPECT_EQ(platform::charsetToUtf8("\xC8\xE6\xFF", "CP949"), "흑\xEF\xBF\xBD");
    EXPECT_EQ(platform::charsetToUtf8("\xC8\xE6\xFF", "CP949", BadBytes::Refuse), std::nullopt);
    EXPECT_EQ(platform::charsetToUtf8("\xC8", "CP949", BadBytes::Refuse), std::nullopt);
    EXPECT_EQ(platform::charsetToUtf8("a", "NO-SUCH-CHARSET-9"), std::nullopt);
    // Half-width katakana take three bytes each in UTF-8: the output grows past its first guess.
    std::string katakana;
    for (int i = 0; i < 10000; ++i)
        katakana += "\xEF\xBD\xB1";
    EXPECT_EQ(platform::charsetToUtf8(std::string(10000, '\xB1'), "CP932"), katakana);
    // Pairs at every offset of the decoder's blocks, then a bad byte.
    std::string pairs = "a";
    std::string hangul = "a";
    for (int i = 0; i < 5000; ++i) {
        pairs += "\xC8\xE6";
        hangul += "흑";
    }
    EXPECT_EQ(platform::charsetToUtf8(pairs + "\xFF", "CP949"), hangul + "\xEF\xBF\xBD");
    EXPECT_EQ(platform::charsetToUtf8(pairs + "\xFF", "CP949", BadBytes::Refuse), std::nullopt);
    // Into room of the text's own: appended after what it holds, as a string would have it, whether the
    // charset is read from tables or by iconv; refused as a string is.
    for (const char* charset : {"CP949", "EUC-KR"}) {
        platform::TextBuffer text;
        text.append("x");
        bool kept = false;
        ASSERT_TRUE(platform::charsetToUtf8(pairs + "\xFF", charset, BadBytes::Replace, text, &kept)) << charset;
        EXPECT_EQ(text.view(), "x" + hangul + "\xEF\xBF\xBD") << charset;
        EXPECT_EQ(kept, std::string(charset) == "CP949") << charset;
        EXPECT_FALSE(platform::charsetToUtf8(pairs + "\xFF", charset, BadBytes::Refuse, text)) << charset;
    }
}

// Code pages 932, 936, 949 and 950 are read through tables; iconv reads them under other names of
// the same converters. Every pair of bytes, and random bytes, must come out the same both ways.
TEST(TextCodec, DoubleByteCodePagesReadAsIconvReadsThem)
{
    std::string pairs;
    for (int lead = 0x80; lead <= 0xFF; ++lead)
        for (int trail = 0; trail <= 0xFF; ++trail) {
            pairs += static_cast<char>(lead);
            pairs += static_cast<char>(trail);
        }
    std::string random(200000, '\0');
    std::uint32_t state = 12345;
    for (char& c : random) {
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>(state >> 24);
    }
    // glibc's UHC takes the invalid pair A2 E8 whole, where a bad byte is replaced on its own
    // everywhere else: the pair is left out of what UHC is compared on.
    const auto withoutA2E8 = [](std::string bytes) {
        for (std::size_t at = bytes.find("\xA2\xE8"); at != std::string::npos; at = bytes.find("\xA2\xE8"))
            bytes.erase(at, 2);
        return bytes;
    };
    // Text as files hold it: runs of characters of every length at every offset of the 32-byte blocks,
    // markup between them, and now and then a byte alone, a bad byte or a pair that takes an ASCII byte.
    std::string text;
    for (int run = 1; run <= 40; ++run)
        for (int shift = 0; shift < 33; ++shift) {
            text.append(static_cast<std::size_t>(shift % 7), 'a');
            for (int k = 0; k < run; ++k) {
                text += static_cast<char>(0xB0 + (run + k) % 0x40);
                text += static_cast<char>(0xA1 + (shift * 3 + k) % 0x5E);
            }
            text += shift % 11 == 0 ? "\x80]" : shift % 13 == 0 ? "\x81\x5D]" : shift % 17 == 0 ? "\xFF" : "]C[";
            // A pair whose second byte is ASCII (說 in code page 936), then markup.
            if (run % 8 == 0)
                text += "\xD5\x66" + std::string(static_cast<std::size_t>(40 + shift), ';');
        }
    const std::pair<const char*, const char*> names[] = {
        {"CP932", "WINDOWS-31J"}, {"CP936", "GBK"}, {"CP949", "UHC"}, {"CP950", "BIG5"}};
    using platform::BadBytes;
    using platform::TableReading;
    for (const TableReading reading : {TableReading::Characters, platform::fastestTableReading()}) {
        for (const auto& [table, iconvName] : names) {
            for (const std::string& bytes : {withoutA2E8(pairs), withoutA2E8(random), withoutA2E8(text)}) {
                const auto viaTable = platform::charsetToUtf8(bytes, table, BadBytes::Replace, nullptr, reading);
                const auto viaIconv = platform::charsetToUtf8(bytes, iconvName);
                ASSERT_TRUE(viaTable && viaIconv) << table;
                EXPECT_TRUE(*viaTable == *viaIconv) << table << " " << static_cast<int>(reading);
                // Refused at the first bad byte, or read whole as with Replace.
                const auto refused = platform::charsetToUtf8(bytes, table, BadBytes::Refuse, nullptr, reading);
                EXPECT_TRUE(!refused || *refused == *viaTable) << table;
            }
            EXPECT_EQ(platform::charsetToUtf8(pairs, table, BadBytes::Refuse, nullptr, reading), std::nullopt) << table;
        }
    }
    EXPECT_TRUE(platform::cp936ToUtf8(random) == *platform::charsetToUtf8(random, "GBK"));
    // The pair that UHC swallows: a "]" after it is kept, and iconv is never asked past the end.
    EXPECT_EQ(platform::charsetToUtf8("\xA2\xE8]", "CP949"), "\xEF\xBF\xBD\xEF\xBF\xBD]");
    EXPECT_EQ(platform::charsetToUtf8("a\xA2\xE8", "UHC"), "a\xEF\xBF\xBD");
}

// Whether the ASCII of the text is the ASCII of the bytes: the tables know which pairs take an ASCII
// byte as their second; iconv's conversions cannot tell.
TEST(TextCodec, TablesTellWhetherTheAsciiIsKept)
{
    struct Case {
        std::string bytes;
        const char* charset;
        bool kept;
    };
    const std::string markup(40, ';');
    const Case cases[] = {
        {"C[\xD6\xD0\xCE\xC4]" + markup + "\xD6\xD0]", "CP936", true},
        {"C[\xD6\xD0\xFF]", "CP936", true},          // a bad byte becomes U+FFFD, the "]" stays
        {"C[\x80]", "CP936", true},                     // the euro sign, a byte alone
        {"C[\x81\x5D" + markup, "CP936", false},       // a pair whose second byte is "]"
        {markup + "\xD6\xD0\x81\x40]" + markup, "CP936", false},
        {"C[\x95\x5C]", "CP932", false},               // a pair whose second byte is "\\"
        {"C[\xB4\xD1\xC6\xA1]", "CP950", true},
        {"C[\xC8\xE6]", "EUC-KR", false},              // iconv
    };
    for (const Case& c : cases) {
        for (const platform::TableReading reading :
             {platform::TableReading::Characters, platform::fastestTableReading()}) {
            bool kept = !c.kept;
            ASSERT_TRUE(platform::charsetToUtf8(c.bytes, c.charset, platform::BadBytes::Replace, &kept, reading));
            EXPECT_EQ(kept, c.kept) << c.bytes;
        }
    }
    // The pair that takes ASCII at every place of the bytes read together.
    for (std::size_t markupBefore = 0; markupBefore < 70; ++markupBefore) {
        const std::string bytes = std::string(markupBefore, ';') + "\xD6\xD0\x81\x40]" + markup;
        bool kept = true;
        ASSERT_TRUE(platform::charsetToUtf8(bytes, "CP936", platform::BadBytes::Replace, &kept));
        EXPECT_FALSE(kept) << markupBefore;
    }
    bool kept = false;
    EXPECT_TRUE(platform::big5ToUtf8("\xC7\xE4 ]", platform::BadBytes::Replace, &kept));
    EXPECT_TRUE(kept);
}

TEST(TextCodec, WindowsBig5ReadsTheEtenRows)
{
    // 棋, then ①, ヨ and Ж from the ETEN rows, and 碁 after them; C87E lies beyond the ETEN rows and
    // stays a private-use character, as in Windows.
    EXPECT_EQ(platform::big5ToUtf8("\xB4\xD1\xC6\xA1\xC7\xE4\xC7\xFA\xF9\xD6"), "棋①ヨЖ碁");
    EXPECT_EQ(platform::big5ToUtf8("\xC8\x7E"), "\xEF\x9F\xAA");
    EXPECT_EQ(platform::big5ToUtf8("\xC7\xE4\xFF"), "ヨ\xEF\xBF\xBD");
    EXPECT_EQ(platform::big5ToUtf8("\xC7\xE4\xFF", platform::BadBytes::Refuse), std::nullopt);
}

TEST(TextCodec, TextFilesByTheirByteOrderMark)
{
    using namespace std::string_literals;
    struct Case {
        std::string bytes;
        std::string text;
    };
    const Case cases[] = {
        {"\xD6\xD0 a", "中 a"},                                  // no mark: code page 936
        {"\xEF\xBB\xBF中 a", "中 a"},                            // UTF-8, the mark dropped
        {"\xEF\xBB\xBF\x80", "\xEF\xBF\xBD"},                      // bad UTF-8 substituted
        {"\xFF\xFE-N \x00" "a\x00"s, "中 a"},                    // UTF-16LE
        {"\xFE\xFF" "\x4E\x2D\x00 \x00" "a"s, "中 a"},           // UTF-16BE
        {"\xFF\xFE=\xD8\x00\xDE"s, "\xF0\x9F\x98\x80"},            // a surrogate pair
        {"\xFF\xFE=\xD8" "a\x00"s, "\xEF\xBF\xBD" "a"},           // an unpaired surrogate
        {"\xFF\xFE" "a\x00" "b"s, "a\xEF\xBF\xBD"},               // a lone last byte
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::decodeTextFile(c.bytes), c.text);
    EXPECT_EQ(platform::detectByteOrderMark("\xFF\xFE").length, 2u);
    EXPECT_EQ(platform::detectByteOrderMark("ab").mark, platform::ByteOrderMark::None);
}

TEST(TextCodec, LinesSplitAtEveryKindOfLineBreak)
{
    using Lines = std::vector<std::string_view>;
    EXPECT_EQ(platform::splitLines("a\r\nb\nc\rd"), (Lines{"a", "b", "c", "d"}));
    EXPECT_EQ(platform::splitLines("a\r\n\r\nb\r\n"), (Lines{"a", "", "b"}));
    EXPECT_EQ(platform::splitLines(""), Lines{});
    EXPECT_EQ(platform::splitLines("\n"), Lines{""});
}

}  // namespace
