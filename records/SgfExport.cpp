#include "records/SgfExport.h"

#include <algorithm>
#include <array>

#include "records/Coordinates.h"
#include "records/MoveText.h"
#include "records/TStepNode.h"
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

// The player text name + "[" + rank + "]" as its two properties; a text without "[" is all name.
void appendPlayer(std::vector<std::string>& lines, std::string_view nameProperty, std::string_view rankProperty,
                  std::string_view player)
{
    const std::size_t open = player.find('[');
    lines.push_back(std::string(nameProperty) + "[" + escapeSgfValue(player.substr(0, open)) + "]");
    if (open == std::string_view::npos)
        return;
    std::string_view rank = player.substr(open + 1);
    if (rank.ends_with(']'))
        rank.remove_suffix(1);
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

std::string sgfPoint(int column, int row)
{
    if (row == rows::kPass)
        return "tt";
    if (column < 1 || row < 1 || column > kMaxBoardSize || row > kMaxBoardSize)
        return {};
    return sgfPointOfLetters(coordinateLetter(column), coordinateLetter(row));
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

std::string writeSgfText(std::span<const std::string_view> headerLines, std::string_view rootSetup,
                         std::span<const std::string> nodes)
{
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
    if (!rootSetup.empty())
        lines.push_back(std::string(rootSetup));
    lines.back() += ';';
    for (const std::string& node : nodes)
        lines.push_back(node + ";");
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
    if (boardSize <= 0)
        boardSize = 19;
    const std::vector<std::string_view> lines = platform::splitLines(lineText);
    constexpr std::size_t kHeaderLines = 11;
    const std::span<const std::string_view> headers(lines.data(), std::min(lines.size(), std::size_t{8}));
    std::string moves;
    for (std::size_t i = kHeaderLines; i < lines.size(); ++i) {
        moves += lines[i];
        moves += "\r\n";
    }
    const std::string run = RemoveLineBreaks(moves);

    std::vector<std::string> nodes;
    std::size_t start = 0;
    for (std::size_t end = run.find(';'); end != std::string::npos; start = end + 1, end = run.find(';', start)) {
        const std::string_view token = std::string_view(run).substr(start, end + 1 - start);
        if (token.size() != 6)
            continue;
        if (token[2] == 'Z' || token[2] == 'z') {
            nodes.push_back(sgfHandicapProperties(token[3], boardSize));
            continue;
        }
        const std::string point = sgfPointOfLetters(token[2], token[3]);
        if (!point.empty())
            nodes.push_back(std::string(1, token[0]) + "[" + point + "]");
    }
    return writeSgfText(headers, {}, nodes);
}

}  // namespace records
