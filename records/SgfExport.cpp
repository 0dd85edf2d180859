#include "records/SgfExport.h"

#include <algorithm>
#include <array>

#include "records/Coordinates.h"
#include "records/MoveText.h"
#include "records/TaliasRealBoard.h"
#include "platform/core/TextCodec.h"

namespace records {
namespace {

char upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// One property with its values, or nothing when there are none.
void appendProperty(std::string& out, std::string_view name, const std::vector<std::string>& values)
{
    if (values.empty())
        return;
    out += name;
    for (const std::string& value : values) {
        out += '[';
        out += value;
        out += ']';
    }
}

// The SGF point of a column and a row letter; empty when either has no SGF letter.
std::string sgfPointOfLetters(char column, char row)
{
    const char c = GetSgfCor(column);
    const char r = GetSgfCor(row);
    if (c == '\0' || r == '\0')
        return {};
    return {c, r};
}

// The player text name + "[" + rank + "]" as its two properties: the rank is the bracket that ends the
// text, so a name may hold brackets of its own; a text that ends otherwise is all name.
void appendPlayer(std::vector<std::string>& lines, std::string_view nameProperty, std::string_view rankProperty,
                  std::string_view player)
{
    const std::size_t open = player.ends_with(']') ? player.rfind('[') : std::string_view::npos;
    lines.push_back(std::string(nameProperty) + "[" + escapeSgfValue(player.substr(0, open)) + "]");
    if (open == std::string_view::npos)
        return;
    const std::string_view rank = player.substr(open + 1, player.size() - open - 2);
    lines.push_back(std::string(rankProperty) + "[" + escapeSgfValue(rank) + "]");
}

}  // namespace

char GetSgfCor(char letter)
{
    const char c = upper(letter);
    if (c >= 'A' && c <= 'H')
        return static_cast<char>(c - 'A' + 'a');
    if (c >= 'J' && c <= 'T')
        return static_cast<char>(c - 'J' + 'i');
    if (c == 'W')
        return 't';
    return '\0';
}

char GetSgfCorDef(char letter, char def)
{
    const char sgf = GetSgfCor(letter);
    return sgf == '\0' ? def : sgf;
}

std::string RemoveLineBreaks(std::string_view text)
{
    const std::string_view trimmed = trimText(text);
    std::string out;
    out.reserve(trimmed.size());
    for (std::size_t i = 0; i < trimmed.size(); ++i) {
        const char c = trimmed[i];
        if (c != '\r' && c != '\n') {
            out += c;
            continue;
        }
        while (i + 1 < trimmed.size() && static_cast<unsigned char>(trimmed[i + 1]) <= 0x20)
            ++i;
    }
    return out;
}

std::string escapeSgfValue(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        if (c == '\\' || c == ']')
            out += '\\';
        out += c;
    }
    return out;
}

std::string sgfStoneProperties(std::string_view stoneEntries, char firstColour)
{
    std::vector<std::string> black;
    std::vector<std::string> white;
    for (std::size_t i = 0; i + 3 <= stoneEntries.size(); i += 3) {
        const std::string point = sgfPointOfLetters(stoneEntries[i + 1], stoneEntries[i + 2]);
        if (point.empty())
            continue;
        (upper(stoneEntries[i]) == 'B' ? black : white).push_back(point);
    }
    std::string out;
    if (upper(firstColour) == 'W') {
        appendProperty(out, "AW", white);
        appendProperty(out, "AB", black);
    } else {
        appendProperty(out, "AB", black);
        appendProperty(out, "AW", white);
    }
    return out;
}

std::string sgfMarkProperties(std::string_view markEntries)
{
    // Circle, triangle, cross, square (kinds 0, 1, 3, 4), then letters.
    std::array<std::vector<std::string>, 5> byKind;
    for (std::size_t i = 0; i + 3 <= markEntries.size(); i += 3) {
        const std::string point = sgfPointOfLetters(markEntries[i + 1], markEntries[i + 2]);
        const char kind = markEntries[i];
        if (point.empty())
            continue;
        switch (kind) {
        case '0':
            byKind[0].push_back(point);
            break;
        case '1':
            byKind[1].push_back(point);
            break;
        case '3':
            byKind[2].push_back(point);
            break;
        case '4':
            byKind[3].push_back(point);
            break;
        default:
            if ((kind >= 'a' && kind <= 'z') || (kind >= 'A' && kind <= 'Z'))
                byKind[4].push_back(point + ":" + upper(kind));
            break;
        }
    }
    std::string out;
    appendProperty(out, "CR", byKind[0]);
    appendProperty(out, "TR", byKind[1]);
    appendProperty(out, "MA", byKind[2]);
    appendProperty(out, "SQ", byKind[3]);
    appendProperty(out, "LB", byKind[4]);
    return out;
}

std::string sgfHandicapProperties(char countDigit, int boardSize)
{
    std::string out = "HA[";
    out += escapeSgfValue(std::string_view(&countDigit, 1));
    out += ']';
    if (countDigit < '2' || countDigit > '9')
        return out;
    std::vector<std::string> points;
    for (const auto& [row, column] : TaliasRealBoard::HandicapPoints(boardSize, countDigit - '0'))
        points.push_back({static_cast<char>('a' + column), static_cast<char>('a' + row)});
    appendProperty(out, "AB", points);
    return out;
}

namespace {

// One item of a move text as the SGF writer needs it.
struct MoveItem {
    char colour = 0;     // 'B', 'W' or 'I' (the setup item)
    char column = 0;     // the point's letters; 'W' 'W' for a pass, 'Z' and the digit for a handicap
    char row = 0;
    bool handicap = false;
    std::string stones;  // added stones, 3-character entries
    std::string comment;
    std::string marks;
};

// Reads the item text of one move (as a line's cutter gives it, with its ";"): the point, the added
// stones and the C and T tags; variation blocks and other tags are stepped over.
MoveItem readItem(MoveTextScanner& scanner, std::string_view item)
{
    const std::string_view text = scanner.text();
    MoveItem result;
    result.colour = upper(item[0]);
    if (item.size() < 4)
        return result;
    result.column = item[2];
    result.row = item[3];
    result.handicap = result.column == 'Z' || result.column == 'z';
    std::size_t pos = static_cast<std::size_t>(item.data() - text.data()) + 4;
    const std::size_t end = static_cast<std::size_t>(item.data() - text.data()) + item.size();
    const std::string_view rest = trimText(text.substr(pos, end - pos));
    // A handicap count of more than one digit is none this writer can place.
    if (result.handicap && !rest.starts_with(']')) {
        result.handicap = false;
        result.column = 0;
    }
    const std::size_t bracket = rest.find(']');
    if (bracket == std::string_view::npos)
        return result;
    if (rest[0] == 'B' || rest[0] == 'W')
        result.stones = std::string(rest.substr(0, bracket));
    pos = static_cast<std::size_t>(rest.data() - text.data()) + bracket + 1;
    for (;;) {
        const std::size_t open = text.substr(0, end).find('<', pos);
        if (open == std::string_view::npos || open + 1 >= end)
            break;
        pos = open + 1;
        const char letter = text[pos];
        std::size_t close = std::string_view::npos;
        if (letter == 'V') {
            close = scanner.containerClose(pos + 1, 'V', end);
        } else if (letter >= 'A' && letter <= 'Z') {
            close = scanner.closingOf(letter, pos, end);
            if (close != std::string_view::npos && letter == 'C') {
                std::string_view value = text.substr(pos + 1, close - pos - 1);
                // The writer puts one blank after the tag letter; it is not part of the comment.
                if (value.starts_with(' '))
                    value.remove_prefix(1);
                result.comment = std::string(value);
            } else if (close != std::string_view::npos && letter == 'T') {
                result.marks = std::string(trimText(text.substr(pos + 1, close - pos - 1)));
            }
        }
        if (close == std::string_view::npos)
            break;
        pos = close + 3;
    }
    return result;
}

// Whether a first move that carries stones, written into the root as the setup position, imports back
// as the same move: the importer lets the setup ride on a stone of the colour that does not play first,
// so a first move followed by one of its own colour while it carries stones of the other colour would
// come back on one of those; it stays a move node.
bool setupReadsBack(const std::vector<MoveItem>& items)
{
    const MoveItem& head = items.front();
    if (items.size() < 2 || upper(items[1].colour) != head.colour)
        return true;
    for (std::size_t i = 0; i + 3 <= head.stones.size(); i += 3) {
        if (upper(head.stones[i]) != head.colour)
            return false;
    }
    return true;
}

void appendComment(std::string& out, std::string_view comment)
{
    if (comment.empty())
        return;
    out += "C[";
    out += escapeSgfValue(comment);
    out += ']';
}

}  // namespace

std::string writeSgf(std::span<const std::string_view> headerLines, std::string_view setupItem,
                     std::string_view moves, int boardSize, bool problem)
{
    if (boardSize <= 0)
        boardSize = 19;
    MoveItem setup;
    if (!setupItem.empty()) {
        MoveTextScanner scanner(setupItem);
        setup = readItem(scanner, trimText(setupItem));
    }

    MoveTextScanner scanner(moves);
    std::vector<MoveItem> items;
    for (std::size_t cursor = 0;;) {
        const std::string_view token = trimText(scanner.nextStepToken(cursor));
        if (token.empty())
            break;
        if (token[0] == 'B' || token[0] == 'W')
            items.push_back(readItem(scanner, token));
    }

    // The root: the setup item's stones, comment and marks, and a first move that carries stones (the
    // setup position of problems and imports), or any first move of a problem, with its own. A problem
    // that starts with a pass starts from an empty board: the pass is no move of the file.
    std::string stones = setup.stones;
    std::string comment = setup.comment;
    std::string marks = setup.marks;
    std::size_t first = 0;
    const auto takeHead = [&](bool withStones) {
        const MoveItem& head = items[0];
        if (withStones)
            stones = std::string{head.colour, head.column, head.row} + head.stones + stones;
        if (!head.comment.empty())
            comment = comment.empty() ? head.comment : head.comment + " " + comment;
        marks = head.marks + marks;
        first = 1;
    };
    const auto isPass = [](const MoveItem& item) { return !item.handicap && upper(item.column) == 'W'; };
    if (!items.empty() && !items[0].handicap) {
        const bool pass = isPass(items[0]);
        // (The importer makes that pass again before a move on the board of the other colour that
        // carries no stones.)
        if (problem && pass && items[0].stones.empty() && items.size() > 1 && !items[1].handicap &&
            !isPass(items[1]) && items[1].stones.empty() && upper(items[1].colour) != upper(items[0].colour))
            takeHead(false);
        else if ((problem || !items[0].stones.empty()) && !pass &&
                 !sgfPointOfLetters(items[0].column, items[0].row).empty() && setupReadsBack(items))
            takeHead(true);
    }
    std::string root = sgfStoneProperties(stones, stones.empty() ? 'B' : stones[0]);
    appendComment(root, comment);
    root += sgfMarkProperties(marks);

    std::vector<std::string> nodes;
    for (std::size_t i = first; i < items.size(); ++i) {
        const MoveItem& item = items[i];
        if (item.handicap) {
            nodes.push_back(sgfHandicapProperties(item.row, boardSize));
            continue;
        }
        const std::string point = sgfPointOfLetters(item.column, item.row);
        if (point.empty())
            continue;
        std::string node(1, item.colour);
        node += "[" + point + "]";
        node += sgfStoneProperties(item.stones, 'B');
        appendComment(node, item.comment);
        node += sgfMarkProperties(item.marks);
        nodes.push_back(std::move(node));
    }

    const auto header = [&](std::size_t line) {
        return line <= headerLines.size() ? headerLines[line - 1] : std::string_view();
    };
    const auto property = [](std::string_view name, std::string_view value) {
        return std::string(name) + "[" + escapeSgfValue(value) + "]";
    };
    std::vector<std::string> lines;
    lines.push_back("(;" + property("SZ", trimText(header(1))));
    lines.push_back("CA[UTF-8]");
    lines.push_back(property("EV", header(6)));
    lines.push_back(property("DT", header(2)));
    appendPlayer(lines, "PW", "WR", header(3));
    appendPlayer(lines, "PB", "BR", header(4));
    lines.push_back("KM[]");
    lines.push_back(property("RE", header(8)));
    if (!root.empty())
        lines.push_back(std::move(root));
    lines.back() += ';';
    for (std::string& node : nodes)
        lines.push_back(std::move(node) + ";");
    lines.push_back(")");

    std::string out;
    for (const std::string& line : lines) {
        out += line;
        out += "\r\n";
    }
    return out;
}

std::string QipuStrToSgf(std::string_view lineText, int boardSize)
{
    const std::vector<std::string_view> lines = platform::splitLines(lineText);
    constexpr std::size_t kHeaderLines = 11;
    const std::span<const std::string_view> headers(lines.data(), std::min(lines.size(), std::size_t{8}));
    std::string moves;
    for (std::size_t i = kHeaderLines; i < lines.size(); ++i) {
        moves += lines[i];
        moves += "\r\n";
    }
    return writeSgf(headers, {}, RemoveLineBreaks(moves), boardSize);
}

}  // namespace records
