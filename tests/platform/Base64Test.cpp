#include <gtest/gtest.h>

#include "platform/core/Base64.h"

namespace {

using platform::Base64Error;
using platform::decodeBase64ToString;
using platform::encodeBase64;
using platform::encodeBase64Line;

struct Vector {
    std::string plain;
    std::string encoded;
};

TEST(Base64, StandardVectorsEncodeAndDecode)
{
    const Vector vectors[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xff\xfe\x3f", "//4/"},
        {"中文.txt", "5Lit5paHLnR4dA=="},
    };
    for (const auto& v : vectors) {
        EXPECT_EQ(encodeBase64(v.plain), v.encoded) << v.plain;
        EXPECT_EQ(decodeBase64ToString(v.encoded), v.plain) << v.encoded;
    }
}

TEST(Base64, MimeFormBreaksLinesAfter76Characters)
{
    const std::string fits(57, 'a');  // exactly 76 characters
    EXPECT_EQ(encodeBase64(fits).find('\r'), std::string::npos);
    const std::string longer(114, 'a');  // 152 characters: one break, none after the last line
    const std::string encoded = encodeBase64(longer);
    ASSERT_EQ(encoded.size(), 152u + 2u);
    EXPECT_EQ(encoded.substr(76, 2), "\r\n");
    EXPECT_NE(encoded.substr(encoded.size() - 2), "\r\n");
    EXPECT_EQ(encodeBase64Line(longer).find('\r'), std::string::npos);
    EXPECT_EQ(decodeBase64ToString(encoded), longer);
}

TEST(Base64, DecoderIgnoresLineBreaksAndRejectsOtherCharacters)
{
    EXPECT_EQ(decodeBase64ToString("Zm9v\r\nYmFy"), "foobar");
    EXPECT_EQ(decodeBase64ToString("Zm9\nvYg"), "foob");  // missing padding is accepted
    for (const char* bad : {"Zm9v YmFy", "Zm9v*", "Z", "=Zm9", "Zg==Zg==", "Zm9vY"})
        EXPECT_THROW(decodeBase64ToString(bad), Base64Error) << bad;
}

}  // namespace
