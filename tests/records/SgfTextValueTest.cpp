// The text a comment, name or header value gives the move text, written a byte, 16 or 64 bytes at a time.
#include <gtest/gtest.h>

#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "records/SgfTextValue.h"

namespace {

using records::SgfTextBlocks;

struct Kind {
    SgfTextBlocks blocks;
    const char* name;
};
constexpr Kind kKinds[] = {
    {SgfTextBlocks::Bytes, "bytes"}, {SgfTextBlocks::Narrow, "16 bytes"}, {SgfTextBlocks::Wide, "64 bytes"}};

// The text of raw written into room of its own, the text after the value (readable) to be read too.
// Bytes past the room the writer may use must stay untouched.
std::string written(std::string_view raw, std::string_view after, SgfTextBlocks blocks)
{
    const std::string text = std::string(raw) + std::string(after);
    const std::size_t room = records::SgfTextValueRoom(raw.size());
    std::vector<char> buffer(room + 64, '\x5A');
    char* end = records::WriteSgfTextValue(buffer.data(), std::string_view(text).substr(0, raw.size()),
                                           text.data() + text.size(), blocks);
    for (std::size_t at = room; at < buffer.size(); ++at)
        EXPECT_EQ(buffer[at], '\x5A') << "written past its room at " << at;
    return std::string(buffer.data(), end);
}

// Blanks go, letters are upper-cased, escapes resolved and angles made full-width, wherever in a block
// they fall; the text after the value is never taken in.
TEST(SgfTextValue, EachKindWritesTheTextOfTheValue)
{
    struct Case {
        std::string raw;
        std::string text;
    };
    const std::string longRun(40, 'q');
    const std::vector<Case> cases = {
        {"", ""},
        {" \t\r\n", ""},
        {"a b\tc\r\nd", "ABCD"},
        {"x\\]y\\[z", "X】Y【Z"},
        {"<b> \\<\\>", "＜B＞＜＞"},
        {"end\\", "END\\"},
        {"\\a\\ \\\\\\\n", "A\\"},
        {"黑先活。注意 (1) 的变化; \"提示\" 见下", "黑先活。注意(1)的变化;\"提示\"见下"},
        {"\x01\x1F\x7F`{@[Zz", "\x01\x1F\x7F`{@[ZZ"},
        {"这是第3手的解说：好棋！Black threatens the corner \\] here; 白棋 (必须) 应对 <否则> 被吃",
         "这是第3手的解说：好棋！BLACKTHREATENSTHECORNER】HERE;白棋(必须)应对＜否则＞被吃"},
        {longRun + " " + longRun + "<", std::string(80, 'Q') + "＜"},
        {std::string(31, ' ') + "a" + std::string(31, ' ') + "\\]", "A】"},
        {std::string(15, 'k') + "<" + std::string(16, 'k') + ">",
         std::string(15, 'K') + "＜" + std::string(16, 'K') + "＞"},
        // An escape as the last byte of 64, its byte the first of the next; a run of them across the two.
        {std::string(63, 'k') + "\\]tail", std::string(63, 'K') + "】TAIL"},
        {std::string(62, 'k') + "\\\\\\]", std::string(62, 'K') + "\\】"},
        {std::string(61, 'k') + "\\\\\\\\<", std::string(61, 'K') + "\\\\＜"},
        {std::string(127, 'k') + "\\", std::string(127, 'K') + "\\"},
        {std::string(40, '<') + std::string(40, '>'), [] {
             std::string text;
             for (int i = 0; i < 40; ++i)
                 text += "＜";
             for (int i = 0; i < 40; ++i)
                 text += "＞";
             return text;
         }()},
    };
    for (const Kind& kind : kKinds) {
        if (!records::SgfRunsTextBlocks(kind.blocks)) {
            std::cout << "[ SKIPPED  ] " << kind.name << ": not run by this processor\n";
            continue;
        }
        for (const Case& c : cases) {
            for (const std::string& after : {std::string(), std::string("]zz ab<>\\" + std::string(64, 'y'))}) {
                EXPECT_EQ(written(c.raw, after, kind.blocks), c.text)
                    << kind.name << ", value \"" << c.raw << "\", " << after.size() << " bytes after it";
            }
        }
    }
}

// Values of the bytes that each rule looks at, in every order and length up to a few blocks, give the
// same text in every kind as byte by byte.
TEST(SgfTextValue, EveryKindWritesWhatTheBytesGive)
{
    const std::string alphabet =
        std::string(" \t\r\n\\<>[]aAzZ`{@0\x01\x7F\x80\xE4\xBF\xFF") + std::string(1, '\0');  // and a zero byte
    std::mt19937 random(27);
    for (int round = 0; round < 4000; ++round) {
        std::string raw(random() % 200, '\0');
        for (char& c : raw)
            c = alphabet[random() % alphabet.size()];
        const std::string after(random() % 80, alphabet[random() % alphabet.size()]);
        const std::string expected = written(raw, after, SgfTextBlocks::Bytes);
        for (const Kind& kind : kKinds) {
            if (records::SgfRunsTextBlocks(kind.blocks)) {
                ASSERT_EQ(written(raw, after, kind.blocks), expected) << kind.name << ", round " << round;
            }
        }
    }
}

}  // namespace
