// The charset an SGF file is read in, and what a damaged file keeps.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Stream.h"
#include "platform/core/TextCodec.h"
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

// A problem file of about size bytes in code page 936 (before it and its first comment given in
// UTF-8): a setup, then lines of commented moves.
std::string largeProblem(std::size_t size, const std::string& before = {}, const std::string& firstComment = "黑先")
{
    std::string text = before + "(;CA[GB2312]SZ[19]AB[dd][pp]AW[dp]C[" + firstComment + "]";
    for (unsigned n = 0; text.size() < size; ++n) {
        const auto point = [&](unsigned k) { return std::string{char('a' + k % 19), char('a' + k / 19 % 19)}; };
        text += "(;B[" + point(n) + "]C[第" + std::to_string(n) + "手：好棋！\\] 白棋应对 <否则> 被吃];W[" +
                point(n + 1) + "]C[正解])";
    }
    return platform::utf8ToCp936(text + ")");
}

std::string imported(const std::string& bytes)
{
    std::vector<std::string> headers;
    std::string moves;
    records::ImportSgfBytes(bytes, headers, moves);
    for (const std::string& header : headers)
        moves += "|" + header;
    return moves;
}

// A large file in a code page is read while it is decoded: its text grows as it is decoded, and it is
// read as its decoded text is read, whatever the reading waits for and whether or not the decoding
// stands. (The text is UTF-8 then, which is read as it stands.)
TEST(SgfCharset, ALargeFileIsReadAsItIsDecoded)
{
    const std::string problem = largeProblem(600'000);
    {
        const std::string text = records::DecodeSgfBytes(problem);
        const std::unique_ptr<records::SgfTextDecoding> decoding = records::SgfTextDecoding::start(problem, "GB2312");
        ASSERT_TRUE(decoding);
        const std::string_view start = decoding->upTo(1000);
        ASSERT_GE(start.size(), 1000u);
        EXPECT_EQ(start, std::string_view(text).substr(0, start.size()));
        EXPECT_TRUE(decoding->stands());
        EXPECT_EQ(decoding->upTo(text.size() + 1), text);
    }
    // Files DecodeSgfText reads another way, and small ones, are decoded as they are read.
    EXPECT_FALSE(records::SgfTextDecoding::start(problem, "UTF-8"));
    EXPECT_FALSE(records::SgfTextDecoding::start(problem, ""));
    EXPECT_FALSE(records::SgfTextDecoding::start(records::DecodeSgfBytes(problem), "GB2312"));
    EXPECT_FALSE(records::SgfTextDecoding::start(largeProblem(2000), "GB2312"));

    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string damaged = problem;
    // A lead byte right before a comment's closing "]": the whole decoding would take it.
    damaged.insert(damaged.find("];W[", damaged.size() / 2), "\xB9");
    std::string undecodable = problem;
    undecodable.insert(undecodable.size() / 2, "\xFF");
    std::string unended = problem;
    unended.resize(unended.rfind('['));
    unended += "[" + std::string(300'000, 'x');
    const Case cases[] = {
        {"problem", problem},
        {"a comment longer than what is decoded when it opens",
         largeProblem(1'200'000, {}, std::string(900'000, 'x') + "\\]说明")},
        {"a game tree after a long note that holds \"(\"",
         largeProblem(300'000, "来自 (网络) 的题目 " + std::string(400'000, '(') + "\n")},
        {"a pair that would take a value's closing bracket", damaged},
        {"a byte code page 936 does not read", undecodable},
        {"a value that never ends", unended},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(records::SgfTextDecoding::start(c.bytes, "GB2312")) << c.name;
        const std::string text = records::DecodeSgfBytes(c.bytes);
        EXPECT_EQ(imported(c.bytes), imported(text)) << c.name;
        EXPECT_NE(imported(c.bytes).find("<M "), std::string::npos) << c.name;
    }
}

}  // namespace
