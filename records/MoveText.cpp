#include "records/MoveText.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "records/Coordinates.h"

namespace records {
namespace {

constexpr std::size_t npos = std::string_view::npos;

bool isTagLetter(char c)
{
    return c >= 'A' && c <= 'Z';
}

// Blocks that hold moves; every other tag holds a plain value that ends at its own closing.
bool holdsMoves(char letter)
{
    return letter == 'V' || letter == 'M' || letter == 'R';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// One past the ">" that brings the plain nesting count started at open back to 0 before end; npos when it
// never does.
std::size_t nestedEnd(std::string_view text, std::size_t open, std::size_t end)
{
    std::size_t depth = 0;
    for (std::size_t i = open; i < end; ++i) {
        if (text[i] == '<') {
            ++depth;
        } else if (text[i] == '>' && depth > 0) {
            if (--depth == 0)
                return i + 1;
        }
    }
    return npos;
}

bool isLegacyMarkerItem(std::string_view item, std::size_t closeBracket)
{
    if (closeBracket != 4 || item.size() < 5 || item[1] != '[')
        return false;
    const std::string_view point = item.substr(2, 2);
    return point == "VV" || point == "XX";
}

// One past the item that starts before from: through the next ";" outside blocks, or the whole text.
std::size_t itemEndFrom(MoveTextScanner& scanner, std::size_t from)
{
    const std::string_view s = scanner.text();
    std::size_t i = from;
    while (i < s.size()) {
        if (s[i] == ';')
            return i + 1;
        if (s[i] == '<') {
            const std::size_t end = scanner.blockEnd(i);
            if (end == npos)
                return s.size();
            i = end;
            continue;
        }
        ++i;
    }
    return s.size();
}

// One past the legacy count form that goes on at `at`: a decimal count N, N blocks and one closing
// character.
std::size_t countedItemEnd(MoveTextScanner& scanner, std::size_t at)
{
    const std::string_view s = scanner.text();
    const std::size_t nextOpen = s.find('<', at);
    const std::size_t countEnd = nextOpen == npos ? s.size() : nextOpen;
    const std::int32_t count = parseDecimal(trimText(s.substr(at, countEnd - at)));
    std::size_t pos = countEnd;
    for (std::int32_t b = 0; b < count; ++b) {
        if (pos >= s.size() || s[pos] != '<')
            break;
        const std::size_t end = scanner.blockEnd(pos);
        if (end == npos)
            break;
        pos = end;
    }
    return pos < s.size() ? pos + 1 : pos;
}

// Digits at the end of middle, taken off one at a time with trimming after each; middle loses them.
bool takeTrailingCount(std::string_view& middle, std::int64_t& count)
{
    std::string digits;
    while (!middle.empty() && isDigit(middle.back())) {
        if (digits.size() == 10)
            return false;  // more digits than any 32-bit count has
        digits.push_back(middle.back());
        middle.remove_suffix(1);
        middle = trimText(middle);
    }
    if (digits.empty())
        return false;
    std::reverse(digits.begin(), digits.end());
    count = std::stoll(digits);
    return count <= std::numeric_limits<std::int32_t>::max();
}

// Removes the "/V>" that closes the first block of tail (and a ";" right after it). False when the
// block does not close as a variation block.
bool removeFirstBlockClosing(std::string& tail)
{
    std::size_t unused = 0;
    const std::size_t end = FindTagEnd(1, tail, unused);
    if (end == 0)
        return false;
    const char beforeClose = end >= 2 ? tail[end - 2] : '\0';
    const char twoBefore = end >= 3 ? tail[end - 3] : '\0';
    if (beforeClose != 'V' && twoBefore != '/')
        return false;
    const std::size_t from = end >= 3 ? end - 3 : 0;
    std::size_t to = end;
    if (to < tail.size() && tail[to] == ';')
        ++to;
    tail.erase(from, to - from);
    tail = std::string(trimText(tail));
    return true;
}

struct MarkerResult {
    bool converted = false;
    bool failed = false;
};

// Converts every occurrence of marker ("[VV]" or "[XX]") in text.
MarkerResult convertMarkers(std::string& text, std::string_view marker)
{
    MarkerResult result;
    std::size_t searchFrom = 0;
    int markers = 0;
    for (;;) {
        const std::size_t at = text.find(marker, searchFrom);
        if (at == npos)
            return result;
        result.failed = true;
        if (++markers > kMaxLegacyMarkers)
            return result;
        // The marker's colour letter and the character before it (the previous move's ";") go.
        if (at < 2)
            return result;
        const std::string head = text.substr(0, at - 2);
        std::string tail = text.substr(at + marker.size());
        const std::size_t open = tail.find("<V ");
        if (open == npos)
            return result;
        std::string_view middleView = trimText(std::string_view(tail).substr(0, open));
        std::int64_t count = 0;
        if (!takeTrailingCount(middleView, count))
            return result;
        std::string middle(middleView);
        tail = std::string(trimText(std::string_view(tail).substr(open + 3)));
        std::string moved;
        if (count == 1) {
            middle += ';';
        } else if (count > 1) {
            std::size_t start = 0;
            std::size_t end = FindTagEnd(count, tail, start);
            if (end == 0 || start == 0)
                return result;
            if (end < tail.size() && tail[end] == ';')
                ++end;
            moved = tail.substr(start - 1, end - (start - 1));
            tail.erase(start - 1, end - (start - 1));
            tail = std::string(trimText(tail));
        } else {
            return result;
        }
        if (!removeFirstBlockClosing(tail))
            return result;
        text = head + middle + moved + tail;
        result = {true, false};
        searchFrom = head.size() >= 3 ? head.size() - 3 : 0;
    }
}

}  // namespace

std::string CorNumToStr(int number)
{
    const char letter = coordinateLetter(number);
    return letter == '\0' ? std::string() : std::string(1, letter);
}

int CorStrToNum(char letter)
{
    return coordinateNumber(letter);
}

std::string_view trimText(std::string_view text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 0x20)
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 0x20)
        --end;
    return text.substr(begin, end - begin);
}

namespace {

[[noreturn]] void notANumber(std::string_view text)
{
    constexpr std::size_t kShown = 40;
    const std::string shown = text.size() > kShown ? std::string(text.substr(0, kShown)) + "..." : std::string(text);
    throw ConversionError("'" + shown + "' is not a valid integer value");
}

}  // namespace

std::int32_t parseDecimal(std::string_view text)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size())
        notANumber(text);
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (!isDigit(text[i]))
            notANumber(text);
        value = value * 10 + (text[i] - '0');
        if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1)
            notANumber(text);
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<std::int32_t>::max())
        notANumber(text);
    return static_cast<std::int32_t>(value);
}

MoveTextScanner::MoveTextScanner(std::string_view text) : text_(text)
{
}

std::size_t MoveTextScanner::closingOf(char letter, std::size_t from, std::size_t end)
{
    end = limit(end);
    if (!isTagLetter(letter)) {
        const char closing[3] = {'/', letter, '>'};
        const std::size_t at = text_.find(std::string_view(closing, 3), from);
        return at != npos && at + 3 <= end ? at : npos;
    }
    if (!indexed_) {
        for (std::size_t i = text_.find('/'); i != npos && i + 2 < text_.size(); i = text_.find('/', i + 1)) {
            if (isTagLetter(text_[i + 1]) && text_[i + 2] == '>')
                closings_[static_cast<std::size_t>(text_[i + 1] - 'A')].push_back(i);
        }
        indexed_ = true;
    }
    const auto slot = static_cast<std::size_t>(letter - 'A');
    const std::vector<std::size_t>& positions = closings_[slot];
    // Look-ups mostly move forward a closing at a time; start from where the last one ended.
    std::size_t& hint = hints_[slot];
    const auto fits = [&](std::size_t at) { return at < positions.size() && positions[at] >= from && (at == 0 || positions[at - 1] < from); };
    if (!fits(hint)) {
        if (fits(hint + 1))
            ++hint;
        else
            hint = static_cast<std::size_t>(std::lower_bound(positions.begin(), positions.end(), from) - positions.begin());
    }
    return hint < positions.size() && positions[hint] + 3 <= end ? positions[hint] : npos;
}

std::size_t MoveTextScanner::scanContainer(std::size_t from, char letter)
{
    const auto key = [](std::size_t contentStart, char l) { return contentStart * 32 + static_cast<std::size_t>(l - 'A'); };
    if (const auto known = containers_.find(key(from, letter)); known != containers_.end())
        return known->second;
    // Open variation blocks inside, by content start; each is remembered once it closes.
    std::vector<std::size_t> inner;
    std::size_t result = npos;
    std::size_t i = from;
    const std::size_t n = text_.size();
    while (i < n) {
        const char c = text_[i];
        if (c == '/' && i + 2 < n && text_[i + 2] == '>') {
            const char l = text_[i + 1];
            if (inner.empty() && l == letter) {
                result = i;
                break;
            }
            if (l == 'V' && !inner.empty()) {
                containers_[key(inner.back(), 'V')] = i;
                inner.pop_back();
                i += 3;
                continue;
            }
        } else if (c == '<' && i + 1 < n && isTagLetter(text_[i + 1])) {
            const char l = text_[i + 1];
            if (l == 'V') {
                if (const auto known = containers_.find(key(i + 2, 'V')); known != containers_.end()) {
                    if (known->second == npos)
                        break;  // an inner block that never closes leaves this one open too
                    i = known->second + 3;
                    continue;
                }
                inner.push_back(i + 2);
                i += 2;
                continue;
            }
            if (!holdsMoves(l)) {
                const std::size_t close = closingOf(l, i + 2);
                if (close != npos) {
                    i = close + 3;
                    continue;
                }
            }
        }
        ++i;
    }
    for (std::size_t open : inner)
        containers_[key(open, 'V')] = npos;
    containers_[key(from, letter)] = result;
    return result;
}

std::size_t MoveTextScanner::containerClose(std::size_t from, char letter, std::size_t end)
{
    const std::size_t close = scanContainer(from, letter);
    return close != npos && close + 3 <= limit(end) ? close : npos;
}

std::size_t MoveTextScanner::blockEnd(std::size_t open, std::size_t end)
{
    end = limit(end);
    if (open + 1 < end && isTagLetter(text_[open + 1])) {
        const char letter = text_[open + 1];
        if (holdsMoves(letter)) {
            const std::size_t close = containerClose(open + 2, letter, end);
            return close == npos ? npos : close + 3;
        }
        const std::size_t close = closingOf(letter, open + 2, end);
        if (close != npos)
            return close + 3;
    }
    return nestedEnd(text_, open, end);
}

std::size_t MoveTextScanner::findTopLevel(char letter, std::size_t from, std::size_t end)
{
    end = limit(end);
    std::size_t i = from;
    while (i < end) {
        if (text_[i] == '<' && i + 1 < end && isTagLetter(text_[i + 1])) {
            const char l = text_[i + 1];
            if (l == letter)
                return i;
            if (holdsMoves(l)) {
                const std::size_t close = containerClose(i + 2, l, end);
                if (close == npos)
                    return npos;
                i = close + 3;
                continue;
            }
            const std::size_t close = closingOf(l, i + 2, end);
            if (close != npos) {
                i = close + 3;
                continue;
            }
        }
        ++i;
    }
    return npos;
}

std::size_t MoveTextScanner::findRootMarkup(std::size_t from, std::size_t end)
{
    end = limit(end);
    std::size_t firstReference = npos;
    std::size_t i = from;
    while (i < end) {
        if (text_[i] == '<' && i + 1 < end && isTagLetter(text_[i + 1])) {
            const char l = text_[i + 1];
            if (l == 'M')
                return i;
            if (l == 'R' && firstReference == npos)
                firstReference = i;
            const std::size_t close = holdsMoves(l) ? containerClose(i + 2, l, end) : closingOf(l, i + 2, end);
            if (close != npos) {
                i = close + 3;
                continue;
            }
            if (holdsMoves(l))
                return firstReference;
        }
        ++i;
    }
    return firstReference;
}

std::string_view MoveTextScanner::nextStepToken(std::size_t& cursor, std::size_t end)
{
    end = limit(end);
    std::size_t i = cursor;
    while (i < end) {
        const char c = text_[i];
        if (c == '<') {
            const std::size_t blockStop = blockEnd(i, end);
            if (blockStop == npos)
                break;
            i = blockStop;
            continue;
        }
        if (c == ';') {
            const std::string_view token = text_.substr(cursor, i + 1 - cursor);
            cursor = i + 1;
            return token;
        }
        ++i;
    }
    cursor = end;
    return {};
}

std::string_view NextStepToken(std::string_view text, std::size_t& cursor)
{
    MoveTextScanner scanner(text);
    return scanner.nextStepToken(cursor);
}

StepItemCutter::StepItemCutter(std::string_view text) : scanner_(text)
{
}

std::string_view StepItemCutter::next()
{
    const std::string_view s = scanner_.text();
    if (cursor_ >= s.size())
        return {};
    const std::size_t closeBracket = s.find(']', cursor_);
    if (closeBracket == npos)
        return {};
    const bool legacy = isLegacyMarkerItem(s.substr(cursor_), closeBracket - cursor_);
    std::size_t at = closeBracket + 1;
    while (at < s.size() && s[at] == '<') {
        const std::size_t end = scanner_.blockEnd(at);
        if (end == npos)
            return {};
        at = end;
    }
    std::size_t end = 0;
    if (at < s.size() && s[at] == ';')
        end = at + 1;
    else if (legacy)
        end = countedItemEnd(scanner_, at);
    else
        end = itemEndFrom(scanner_, at);
    const std::string_view item = s.substr(cursor_, end - cursor_);
    cursor_ = end;
    return item;
}

std::string CutStepStr(std::string& S)
{
    StepItemCutter cutter(S);
    const std::size_t length = cutter.next().size();
    std::string item = S.substr(0, length);
    S.erase(0, length);
    return item;
}

std::string RemoveAllTags(std::string_view text)
{
    const std::string_view s = trimText(text);
    MoveTextScanner scanner(s);
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    for (;;) {
        const std::size_t open = s.find('<', i);
        if (open == npos || open + 1 == s.size()) {
            out += s.substr(i);
            break;
        }
        const std::size_t end = scanner.blockEnd(open);
        if (end == npos) {
            out += s.substr(i);
            break;
        }
        out += s.substr(i, open - i);
        i = end;
    }
    return std::string(trimText(out));
}

std::size_t FindTagEnd(std::int64_t N, std::string_view text, std::size_t& startPosition)
{
    const std::string_view s = trimText(text);
    if (s.empty())
        return 0;
    MoveTextScanner scanner(s);
    const std::size_t close = scanner.containerClose(0, 'V');
    if (close == npos)
        return 0;
    const std::size_t firstEnd = close + 3;  // one past its ">", which is the 1-based position of the ">"
    if (N <= 1)
        return firstEnd;
    std::size_t at = s.find('<', firstEnd);
    if (at == npos)
        return 0;
    startPosition = at + 1;
    std::size_t last = 0;
    for (std::int64_t block = 1; block < N; ++block) {
        at = s.find('<', at);
        if (at == npos)
            return 0;
        const std::size_t end = scanner.blockEnd(at);
        if (end == npos)
            return 0;
        last = end;
        at = end;
    }
    return last;
}

ConvertedMoveText ConvertOldVariations(std::string_view input, Variant variant)
{
    const std::string_view trimmed = trimText(input);
    if (trimmed.empty())
        return {};
    if (variant == Variant::Problem && trimmed.find("<V") == npos && trimmed.find("[XX]") == npos)
        return {std::string(trimmed), 0};

    // The kind stays at the last successful conversion also when a later marker cannot be converted.
    std::string text(trimmed);
    const MarkerResult vv = convertMarkers(text, "[VV]");
    if (vv.failed)
        return {{}, vv.converted ? 2 : 0};
    if (vv.converted)
        return {std::move(text), 2};
    const MarkerResult xx = convertMarkers(text, "[XX]");
    if (xx.failed)
        return {{}, xx.converted ? 1 : 0};
    if (xx.converted)
        return {std::move(text), 1};
    return {std::move(text), 0};
}

}  // namespace records
