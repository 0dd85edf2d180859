// The charset an SGF file is read in, and what a damaged file keeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Stream.h"
#include "records/SgfCharset.h"
#include "records/SgfImport.h"

namespace {

using namespace std::string_literals;

// A file labelled UTF-8 that is UTF-8 but for a damaged character holds its label: the damage becomes
// U+FFFD and every value keeps its closing bracket, so nothing after it is lost.
TEST(SgfCharset, ALabelTheBytesMostlyBearOutHolds)
{
    // A Fox game record whose short black name lost the last byte of its fourth character (情).
    const std::string fox = "(;CA[UTF-8]PB[你若有\xE6\x83]BR[9段]PW[CGI]WR[9段];B[qd];W[dd])";
    EXPECT_EQ(records::DecodeSgfBytes(fox), "(;CA[UTF-8]PB[你若有\xEF\xBF\xBD\xEF\xBF\xBD]BR[9段]PW[CGI]WR[9段];B[qd];W[dd])");
    std::vector<std::string> headers;
    std::string moves;
    records::ImportSgfBytes(fox, headers, moves);
    EXPECT_EQ(headers[5], "CGI");
    EXPECT_EQ(headers[7], "9段");
    EXPECT_EQ(headers[8], "9段");
    EXPECT_EQ(moves, "W[WW];B[RD];W[DD]<E 1/E>;<M W[WW];B[RD];W[DD]<E 1/E>;/M>");
}

// A double-byte character never takes the "]" that closes a value, in whatever charset the file is
// read: a lead byte cut from its trail byte becomes U+FFFD. A "]" that is a character's second byte
// inside a value stays with it.
TEST(SgfCharset, NoCharacterSwallowsTheBracketThatClosesAValue)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;
    };
    const Case cases[] = {
        {"code page 936 without CA", "(;PB[\xB9\xC5\xB9]BR[9\xB6\xCE]PW[Gu];B[qd])"s, "(;PB[古\xEF\xBF\xBD]BR[9段]PW[Gu];B[qd])"},
        {"GB2312 named", "(;CA[gb2312]PB[\xB9\xC5\xC1]BR[9\xB6\xCE];B[qd])"s, "(;CA[gb2312]PB[古\xEF\xBF\xBD]BR[9段];B[qd])"},
        {"UTF-8 named, bytes of code page 936", "(;CA[UTF-8]C[\xBA\xDA\xCF\xC8\xBB];AB[aa]C[x])"s,
         "(;CA[UTF-8]C[黑先\xEF\xBF\xBD];AB[aa]C[x])"},
        {"Big5 named", "(;CA[Big5]C[\xA8\xCC\xA5];B[qd])"s, "(;CA[Big5]C[依\xEF\xBF\xBD];B[qd])"},
        // 璢 is AD 5D: its "]" is followed by the value's own.
        {"a character whose second byte is \"]\"", "(;C[\xAD\x5D];B[qd])"s, "(;C[璢];B[qd])"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(records::DecodeSgfBytes(c.bytes), c.text) << c.name;
}

// Bytes labelled UTF-8 that are no UTF-8 are read in the code page of Chinese, Korean or Japanese files
// by how the text reads: the characters real names and comments use.
TEST(SgfCharset, ACodePageIsChosenByHowTheTextReads)
{
    struct Case {
        const char* bytes;  // after CA[UTF-8]C[
        const char* text;
    };
    const Case cases[] = {
        {"\xB9\xC5\xC1\xA6", "古力"},
        {"\xBF\xC2\xBD\xE0", "柯洁"},
        {"\xCA\xB1\xD4\xBD", "时越"},
        {"\xB3\xA3\xEA\xBB", "常昊"},
        {"\xC4\xF4\xCE\xC0\xC6\xBD", "聂卫平"},
        {"\xD8\xC2\xEA\xC5\xCD\xA2", "芈昱廷"},
        {"\xBA\xDA\xCF\xC8\xBB\xEE", "黑先活"},
        {"\xC0\xCC\xBC\xBC\xB5\xB9", "이세돌"},
        {"\xB9\xDA\xC1\xA4\xC8\xAF", "박정환"},
        {"\xBD\xC5\xC1\xF8\xBC\xAD", "신진서"},
        {"\xC1\xB6\xC8\xC6\xC7\xF6", "조훈현"},
        {"\xC8\xE6\xBC\xB1", "흑선"},
        {"\x88\xE4\x8E\x52\x97\x54\x91\xBE", "井山裕太"},
        {"\x88\xEA\x97\xCD\x97\xC9", "一力遼"},
        {"\x8E\xC5\x96\xEC\x8C\xD5\x8A\xDB", "芝野虎丸"},
    };
    for (const Case& c : cases) {
        const std::string file = "(;CA[UTF-8]C["s + c.bytes + "];B[qd])";
        EXPECT_EQ(records::DecodeSgfBytes(file), "(;CA[UTF-8]C["s + c.text + "];B[qd])") << c.text;
    }
}

// Well-formed UTF-8 labelled so keeps its reading when it does not look like code page pairs: a lone
// sign, or words of one script outside those of Go files.
TEST(SgfCharset, UnusualUtf8TextStaysUtf8)
{
    for (const char* text : {"RI÷ERTER", "3×3 ±1°", "שלום", "مرحبا", "Արամ"}) {
        const std::string file = "(;CA[UTF-8]C["s + text + "];B[qd])";
        EXPECT_EQ(records::DecodeSgfBytes(file), file) << text;
    }
}

}  // namespace
