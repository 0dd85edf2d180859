#include <gtest/gtest.h>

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
