#include "records/SgfLineMarks.h"

#include <array>
#include <cstddef>
#include <span>

#include "records/SgfText.h"

namespace records {

using namespace sgftext;

namespace {

struct Word {
    std::string_view text;
    SgfLineMark mark;
};

// Tags the teaching site's editors append anywhere, in upper case.
constexpr std::array<Word, 2> kTags = {{{"RIGHT", SgfLineMark::Right}, {"WRONG", SgfLineMark::Wrong}}};
// English verdicts that open a comment, in any letter case; "incorrect" before "correct".
constexpr std::array<Word, 5> kOpeningWords = {{{"incorrect", SgfLineMark::Wrong},
                                                {"correct", SgfLineMark::Right},
                                                {"wrong", SgfLineMark::Wrong},
                                                {"fail", SgfLineMark::Wrong},
                                                {"right", SgfLineMark::Right}}};
// Chinese, Japanese and Korean verdicts (and the pinyin of 失败).
constexpr std::array<Word, 10> kCjkWords = {{{"正解", SgfLineMark::Right},
                                             {"正确", SgfLineMark::Right},
                                             {"正確", SgfLineMark::Right},
                                             {"정답", SgfLineMark::Right},
                                             {"정해", SgfLineMark::Right},
                                             {"失败", SgfLineMark::Wrong},
                                             {"失敗", SgfLineMark::Wrong},
                                             {"실패", SgfLineMark::Wrong},
                                             {"오답", SgfLineMark::Wrong},
                                             {"shi bai", SgfLineMark::Wrong}}};
// Whether a byte starts one of the CJK words: most places start none, and are passed over at once.
constexpr std::array<bool, 256> kCjkFirstBytes = [] {
    std::array<bool, 256> first{};
    for (const Word& word : kCjkWords)
        first[static_cast<unsigned char>(word.text[0])] = true;
    return first;
}();

bool startsCjkWord(char c)
{
    return kCjkFirstBytes[static_cast<unsigned char>(c)];
}

// A text of at most this many characters is a verdict that may hold its word anywhere; a longer one is
// prose, which marks only when it opens with the word.
constexpr std::size_t kShortText = 16;

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool startsWithIgnoringCase(std::string_view text, std::string_view word)
{
    return text.size() >= word.size() && equalsIgnoringCase(text.substr(0, word.size()), word);
}

// The text without the blanks and the ASCII punctuation that open it.
std::string_view opening(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (!isBlank(c) && !(c > ' ' && c < '0') && c != '[' && c != '(' && c != '\\')
            break;
        ++at;
    }
    return text.substr(at);
}

// The text without the blanks around it and the punctuation that closes it.
std::string_view trimmedVerdict(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    // A "]" that closes the text is written escaped in a value.
    while (!text.empty() && (isBlank(text.back()) || text.back() == ']' || text.back() == '\\' || text.back() == '.' ||
                             text.back() == '!'))
        text.remove_suffix(1);
    return text;
}

// Whether the text holds at most kShortText characters.
bool isShort(std::string_view text)
{
    // A character takes one to four bytes.
    if (text.size() <= kShortText)
        return true;
    if (text.size() > 4 * kShortText)
        return false;
    std::size_t count = 0;
    for (char c : text) {
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        if (count > kShortText)
            return false;
    }
    return true;
}

// The mark of whichever of the CJK words comes first in text (the first of the list where two start at
// the same place), looked for at each place in turn.
SgfLineMark firstCjkWord(std::string_view text)
{
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (!startsCjkWord(text[at]))
            continue;
        for (const Word& word : kCjkWords) {
            if (text[at] == word.text[0] && text.substr(at).starts_with(word.text))
                return word.mark;
        }
    }
    return SgfLineMark::None;
}

// The mark of whichever tag comes first in text. Both hold an "R" (first in RIGHT, second in WRONG),
// so one search for it finds both, each place a tag can start being looked at in the text's order.
SgfLineMark firstTag(std::string_view text)
{
    static_assert(kTags[0].text[0] == 'R' && kTags[1].text[1] == 'R');
    for (std::size_t at = text.find('R'); at != std::string_view::npos; at = text.find('R', at + 1)) {
        if (at >= 1 && text.substr(at - 1).starts_with(kTags[1].text))
            return kTags[1].mark;
        if (text.substr(at).starts_with(kTags[0].text))
            return kTags[0].mark;
    }
    return SgfLineMark::None;
}

}  // namespace

SgfLineMark SgfTextMark(std::string_view text)
{
    if (const SgfLineMark tag = firstTag(text); tag != SgfLineMark::None)
        return tag;
    std::string_view start = opening(text);
    // A bot's collection opens the comment that ends a right line with "+" (alone or before words, not
    // before a number); a teaching site writes "[OK]" alone or before its words. (Each is trimmed only
    // when it opens so.)
    std::size_t first = 0;
    while (first < text.size() && isBlank(text[first]))
        ++first;
    if (first < text.size() && text[first] == '+') {
        const std::string_view plus = trimmedVerdict(text);
        if (plus.size() == 1 || isLetter(plus[1]) || isBlank(plus[1]))
            return SgfLineMark::Right;
    }
    if (start.starts_with("OK") && trimmedVerdict(start) == "OK")
        return SgfLineMark::Right;
    // The tag "[OK]" opens a right line's comment whatever follows it (the words that explain it).
    if (first < text.size() && (text[first] == '[' || text[first] == '\\')) {
        const std::string_view tagged = text.substr(first);
        if (tagged.starts_with("[OK]") || tagged.starts_with("[OK\\]") || tagged.starts_with("\\[OK\\]"))
            return SgfLineMark::Right;
    }
    if (startsWithIgnoringCase(start, "also "))
        start = opening(start.substr(5));
    // The English words open with a letter; most comments of Chinese, Japanese and Korean files do not.
    const bool letterFirst = !start.empty() && isLetter(start[0]);
    for (const Word& word : letterFirst ? std::span<const Word>(kOpeningWords) : std::span<const Word>()) {
        if (!startsWithIgnoringCase(start, word.text))
            continue;
        // "Fails", "Failure" and "Wrongly" are verdicts; "Rightly" and "Right side" are not.
        const char next = start.size() > word.text.size() ? start[word.text.size()] : '.';
        if (word.mark == SgfLineMark::Right && (isLetter(next) || next == ' ') && word.text == "right")
            continue;
        if (word.text != "fail" && word.text != "wrong" && isLetter(next))
            continue;
        return word.mark;
    }
    if (isShort(start))
        return firstCjkWord(start);
    if (start.empty() || !startsCjkWord(start[0]))
        return SgfLineMark::None;
    for (const Word& word : kCjkWords) {
        if (start.starts_with(word.text))
            return word.mark;
    }
    return SgfLineMark::None;
}

}  // namespace records
