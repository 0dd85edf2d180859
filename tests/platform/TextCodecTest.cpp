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

}  // namespace
