#include "records/SgfImport.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>

#include "platform/core/TextCodec.h"
#include "records/Coordinates.h"

namespace records {
namespace {

constexpr int kSgfLetters = 19;

struct Property {
    std::string name;  // upper-cased, without blanks
    std::vector<std::string_view> values;  // raw, escapes kept
};
using Node = std::vector<Property>;

bool isBlank(char c)
{
    return c == ' ' || c == '\r' || c == '\n' || c == '\t';
}

char upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return upper(x) == upper(y);
           });
}

// The index of the "]" that ends the value opening after the "[" at open; npos when it does not end.
std::size_t valueEnd(std::string_view text, std::size_t open)
{
    for (std::size_t i = open + 1; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == ']')
            return i;
    }
    return std::string_view::npos;
}

// The properties of one node's text. A property without a closing "]" ends the node.
Node parseNode(std::string_view text)
{
    Node node;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t open = text.find('[', pos);
        if (open == std::string_view::npos)
            return node;
        Property property;
        for (char c : text.substr(pos, open - pos)) {
            if (!isBlank(c))
                property.name += upper(c);
        }
        std::size_t next = open;
        for (;;) {
            const std::size_t close = valueEnd(text, next);
            if (close == std::string_view::npos) {
                if (!property.values.empty())
                    node.push_back(std::move(property));
                return node;
            }
            property.values.push_back(text.substr(next + 1, close - next - 1));
            pos = close + 1;
            while (pos < text.size() && isBlank(text[pos]))
                ++pos;
            if (pos >= text.size() || text[pos] != '[')
                break;
            next = pos;
        }
        node.push_back(std::move(property));
    }
}

bool hasMove(const Node& node)
{
    return std::any_of(node.begin(), node.end(), [](const Property& p) { return p.name == "B" || p.name == "W"; });
}

const Property* find(const Node& node, std::string_view name)
{
    for (const Property& property : node) {
        if (property.name == name)
            return &property;
    }
    return nullptr;
}

// Escapes resolved; with fullWidthBrackets an escaped bracket becomes "】" or "【". A line break after
// "\" is a soft one and goes.
std::string unescape(std::string_view raw, bool fullWidthBrackets)
{
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\' || i + 1 >= raw.size()) {
            out += raw[i];
            continue;
        }
        const char c = raw[++i];
        if (fullWidthBrackets && c == ']')
            out += "】";
        else if (fullWidthBrackets && c == '[')
            out += "【";
        else if (c == '\r' || c == '\n') {
            if (i + 1 < raw.size() && raw[i + 1] == (c == '\r' ? '\n' : '\r'))
                ++i;
        } else
            out += c;
    }
    return out;
}

std::string withoutBlanks(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (!isBlank(c))
            out += c;
    }
    return out;
}

// "<" and ">" would open or close tags of the move text.
std::string guardAngles(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '<')
            out += "＜";
        else if (c == '>')
            out += "＞";
        else
            out += c;
    }
    return out;
}

std::string upperAscii(std::string text)
{
    for (char& c : text)
        c = upper(c);
    return text;
}

// A comment, name or header value as it goes into the move text or the header list.
std::string textValue(std::string_view raw)
{
    return guardAngles(upperAscii(withoutBlanks(unescape(raw, true))));
}

// A value that holds points or a number: no blanks, upper case.
std::string plainValue(std::string_view raw)
{
    return upperAscii(withoutBlanks(unescape(raw, false)));
}

struct SgfPoint {
    enum class Kind { Board, Pass, None } kind = Kind::None;
    int x = 0;
    int y = 0;
};

int letterNumber(char c)
{
    return c >= 'A' && c < 'A' + kSgfLetters ? c - 'A' + 1 : 0;
}

SgfPoint readPoint(std::string_view value, int boardSize)
{
    if (value.empty() || value == "TT")
        return {SgfPoint::Kind::Pass};
    if (value.size() != 2)
        return {};
    const int x = letterNumber(value[0]);
    const int y = letterNumber(value[1]);
    if (x == 0 || y == 0 || x > boardSize || y > boardSize)
        return {};
    return {SgfPoint::Kind::Board, x, y};
}

void appendLetters(std::string& out, int x, int y)
{
    out += coordinateLetter(x);
    out += coordinateLetter(y);
}

// Calls add(x, y) for the board points of a value: one point, or a rectangle "aa:cc".
template <typename Add>
void forEachPoint(std::string_view raw, int boardSize, Add&& add)
{
    const std::string value = plainValue(raw);
    if (value.size() == 5 && value[2] == ':') {
        const SgfPoint from = readPoint(std::string_view(value).substr(0, 2), boardSize);
        const SgfPoint to = readPoint(std::string_view(value).substr(3, 2), boardSize);
        if (from.kind != SgfPoint::Kind::Board || to.kind != SgfPoint::Kind::Board)
            return;
        for (int y = std::min(from.y, to.y); y <= std::max(from.y, to.y); ++y)
            for (int x = std::min(from.x, to.x); x <= std::max(from.x, to.x); ++x)
                add(x, y);
        return;
    }
    const SgfPoint point = readPoint(value, boardSize);
    if (point.kind == SgfPoint::Kind::Board)
        add(point.x, point.y);
}

// Mark entries of CR, TR, MA, SQ and LB; false for other properties. A label is one letter: other
// labels (digits, words, other scripts) have no mark of their own.
bool addMarks(std::string& marks, const Property& property, int boardSize)
{
    char kind = 0;
    if (property.name == "CR")
        kind = '0';
    else if (property.name == "TR")
        kind = '1';
    else if (property.name == "MA")
        kind = '3';
    else if (property.name == "SQ")
        kind = '4';
    else if (property.name != "LB")
        return false;
    for (std::string_view raw : property.values) {
        if (kind != 0) {
            forEachPoint(raw, boardSize, [&](int x, int y) {
                marks += kind;
                appendLetters(marks, x, y);
            });
            continue;
        }
        const std::string value = plainValue(raw);
        const SgfPoint point = readPoint(std::string_view(value).substr(0, 2), boardSize);
        if (value.size() != 4 || value[2] != ':' || point.kind != SgfPoint::Kind::Board)
            continue;
        const char label = value[3];
        if (label < 'A' || label > 'Z')
            continue;
        marks += static_cast<char>(label - 'A' + 'a');
        appendLetters(marks, point.x, point.y);
    }
    return true;
}

struct NodeItem {
    std::string move;
    std::string comment;
    std::string marks;
};

std::string itemText(const NodeItem& item)
{
    std::string out = item.move;
    if (!item.comment.empty())
        out += "<C " + item.comment + "/C>";
    if (!item.marks.empty())
        out += "<T " + item.marks + " /T>";
    out += ';';
    return out;
}

// The header list's values after the board size: EV, RE, PC, DT, PW, PB, WR, BR.
constexpr std::array<std::string_view, kSgfHeaderLines - 1> kHeaderNames = {"EV", "RE", "PC", "DT",
                                                                          "PW", "PB", "WR", "BR"};

// The board size of an SZ value: 1..19, otherwise 19.
int boardSizeOf(std::string_view raw)
{
    const std::string value = plainValue(raw);
    if (value.empty() || value.size() > 2 || !std::all_of(value.begin(), value.end(), [](char c) {
            return c >= '0' && c <= '9';
        }))
        return kSgfLetters;
    const int size = std::stoi(value);
    return size >= 1 && size <= kSgfLetters ? size : kSgfLetters;
}

int boardSizeOf(const Node& node)
{
    int size = kSgfLetters;
    for (const Property& property : node) {
        if (property.name == "SZ")
            size = boardSizeOf(property.values.front());
    }
    return size;
}

std::vector<std::string> headerList(const Node& node, int boardSize)
{
    std::vector<std::string> headers(kSgfHeaderLines);
    headers[0] = std::to_string(boardSize);
    for (const Property& property : node) {
        const auto it = std::find(kHeaderNames.begin(), kHeaderNames.end(), property.name);
        if (it != kHeaderNames.end())
            headers[1 + (it - kHeaderNames.begin())] = textValue(property.values.front());
    }
    // Player names in HZ come back as Chinese text.
    const Property* charset = find(node, "CA");
    const Property* black = find(node, "PB");
    const Property* white = find(node, "PW");
    if (charset && black && white && equalsIgnoringCase(withoutBlanks(unescape(charset->values.front(), false)), "hz-gb-2312")) {
        headers[5] = guardAngles(DecodeHzText(withoutBlanks(unescape(white->values.front(), false))));
        headers[6] = guardAngles(DecodeHzText(withoutBlanks(unescape(black->values.front(), false))));
    }
    return headers;
}

NodeItem convertSetupNode(const Node& node, int boardSize)
{
    NodeItem item;
    std::string stones;
    for (const Property& property : node) {
        const bool black = property.name == "AB" || property.name == "B";
        const bool white = property.name == "AW" || property.name == "W";
        if (black || white) {
            for (std::string_view raw : property.values) {
                forEachPoint(raw, boardSize, [&](int x, int y) {
                    stones += black ? 'B' : 'W';
                    appendLetters(stones, x, y);
                });
            }
        } else if (addMarks(item.marks, property, boardSize)) {
        } else if (property.name == "C") {
            item.comment = textValue(property.values.front());
        } else if (property.name == "N") {
            std::string name = textValue(property.values.front());
            if (name != "答案")
                item.comment = std::move(name);
        }
    }
    if (!stones.empty())
        item.move = stones.substr(0, 1) + "[" + stones.substr(1) + "]";
    return item;
}

NodeItem convertMoveNode(const Node& node, int boardSize)
{
    NodeItem item;
    bool moveSeen = false;
    for (const Property& property : node) {
        if (property.name == "B" || property.name == "W") {
            if (moveSeen)
                continue;
            moveSeen = true;
            const SgfPoint point = readPoint(plainValue(property.values.front()), boardSize);
            if (point.kind == SgfPoint::Kind::Pass) {
                item.move = property.name + "[WW]";
            } else if (point.kind == SgfPoint::Kind::Board) {
                item.move = property.name + "[";
                appendLetters(item.move, point.x, point.y);
                item.move += ']';
            }
        } else if (addMarks(item.marks, property, boardSize)) {
        } else if (property.name == "C") {
            item.comment = textValue(property.values.front());
            std::replace(item.comment.begin(), item.comment.end(), '[', ' ');
        }
    }
    return item;
}

bool isMoveNode(const Node& node)
{
    static constexpr std::array<std::string_view, 13> kMoveNodeStarts = {
        "KEY", "TE", "BM", "DO", "DM", "IT", "GB", "GW", "UC", "HO", "W", "B", "C"};
    return !node.empty() &&
           std::find(kMoveNodeStarts.begin(), kMoveNodeStarts.end(), node.front().name) != kMoveNodeStarts.end();
}

// The move text of one piece's nodes. Nodes without a move right after the first one are merged into
// it. A node that gives no move adds its comment and marks to the move before it, or, before the first
// move, to the first move.
std::string convertNodes(std::vector<Node> nodes, int boardSize)
{
    if (nodes.empty())
        return {};
    Node& first = nodes.front();
    std::size_t next = 1;
    for (; next < nodes.size() && !hasMove(nodes[next]); ++next)
        first.insert(first.end(), nodes[next].begin(), nodes[next].end());

    std::vector<NodeItem> items;
    NodeItem pending;
    const auto take = [&](NodeItem item) {
        if (item.move.empty()) {
            NodeItem& target = items.empty() ? pending : items.back();
            target.comment += item.comment;
            target.marks += item.marks;
            return;
        }
        item.comment = std::move(pending.comment) + item.comment;
        item.marks = std::move(pending.marks) + item.marks;
        pending = {};
        items.push_back(std::move(item));
    };
    take(convertSetupNode(first, boardSize));
    for (std::size_t i = next; i < nodes.size(); ++i)
        take(isMoveNode(nodes[i]) ? convertMoveNode(nodes[i], boardSize) : convertSetupNode(nodes[i], boardSize));

    std::string text;
    for (const NodeItem& item : items)
        text += itemText(item);
    return text;
}

// The node texts of the first game tree's root sequence and of its last top-level variation.
struct GameTreePieces {
    std::vector<std::string_view> main;
    std::vector<std::string_view> variation;
};

GameTreePieces cutPieces(std::string_view text)
{
    GameTreePieces pieces;
    std::vector<std::string_view>* target = nullptr;
    std::size_t nodeStart = 0;
    std::size_t depth = 0;
    bool mainOpen = true;
    bool variationOpen = false;
    const auto endNode = [&](std::size_t at) {
        if (target)
            target->push_back(text.substr(nodeStart, at - nodeStart));
        target = nullptr;
    };
    std::size_t i = text.find('(');
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '[') {
            i = valueEnd(text, i);
            if (i == std::string_view::npos)
                break;
        } else if (c == ';') {
            endNode(i);
            nodeStart = i + 1;
            if (depth == 1 && mainOpen)
                target = &pieces.main;
            else if (depth == 2 && variationOpen)
                target = &pieces.variation;
        } else if (c == '(') {
            endNode(i);
            ++depth;
            if (depth == 2) {
                mainOpen = false;
                variationOpen = true;
                pieces.variation.clear();
            } else if (depth == 3) {
                variationOpen = false;
            }
        } else if (c == ')') {
            endNode(i);
            if (--depth == 0)
                return pieces;
        }
    }
    endNode(text.size());
    return pieces;
}

std::vector<Node> parseNodes(std::span<const std::string_view> texts)
{
    std::vector<Node> nodes;
    nodes.reserve(texts.size());
    for (std::string_view text : texts)
        nodes.push_back(parseNode(text));
    return nodes;
}

// The merged first node of a piece: what its header list comes from.
Node headerNode(const std::vector<Node>& nodes)
{
    Node node;
    for (std::size_t i = 0; i < nodes.size() && (i == 0 || !hasMove(nodes[i])); ++i)
        node.insert(node.end(), nodes[i].begin(), nodes[i].end());
    return node;
}

bool caSaysUtf8(std::string_view bytes)
{
    for (std::size_t at = bytes.find("CA"); at != std::string_view::npos; at = bytes.find("CA", at + 2)) {
        // A property name starts after a non-letter ASCII byte (a byte of a double-byte character is not).
        if (at > 0) {
            const auto before = static_cast<unsigned char>(bytes[at - 1]);
            if (before >= 0x80 || (upper(static_cast<char>(before)) >= 'A' && upper(static_cast<char>(before)) <= 'Z'))
                continue;
        }
        std::size_t open = at + 2;
        while (open < bytes.size() && isBlank(bytes[open]))
            ++open;
        if (open >= bytes.size() || bytes[open] != '[')
            continue;
        const std::size_t close = bytes.find(']', open);
        if (close == std::string_view::npos || close - open > 32)
            continue;
        const std::string value = withoutBlanks(bytes.substr(open + 1, close - open - 1));
        if (equalsIgnoringCase(value, "UTF-8") || equalsIgnoringCase(value, "UTF8"))
            return true;
    }
    return false;
}

}  // namespace

char SgfLetterToBoardLetter(char letter)
{
    const int number = letterNumber(letter);
    return number == 0 ? letter : coordinateLetter(number);
}

std::string DecodeHzText(std::string_view text)
{
    std::string_view segment = text;
    if (segment.starts_with("~{"))
        segment.remove_prefix(2);
    if (segment.ends_with("~}"))
        segment.remove_suffix(2);
    // Each character's low byte with its high bit set is one byte of GB2312.
    std::string gb;
    gb.reserve(segment.size());
    for (std::size_t i = 0; i < segment.size();) {
        const auto lead = static_cast<unsigned char>(segment[i]);
        std::size_t length = 1;
        char32_t code = lead;
        if (lead >= 0xC0) {
            length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
            length = std::min(length, segment.size() - i);
            code = lead & (0x3F >> (length - 1));
            for (std::size_t k = 1; k < length; ++k)
                code = (code << 6) | (static_cast<unsigned char>(segment[i + k]) & 0x3F);
        }
        gb += static_cast<char>((code & 0xFF) | 0x80);
        i += length;
    }
    return platform::cp936ToUtf8(gb);
}

std::string DecodeSgfBytes(std::string_view bytes)
{
    if (platform::detectByteOrderMark(bytes).mark != platform::ByteOrderMark::None)
        return platform::decodeTextFile(bytes);
    if (platform::isValidUtf8(bytes))
        return std::string(bytes);
    if (caSaysUtf8(bytes))
        return platform::sanitizeUtf8(bytes);
    return platform::cp936ToUtf8(bytes);
}

std::string ConvertSgfSetupNode(std::string_view node)
{
    NodeItem item = convertSetupNode(parseNode(node), kSgfLetters);
    return itemText(item);
}

std::string ConvertSgfMoveNode(std::string_view node)
{
    return itemText(convertMoveNode(parseNode(node), kSgfLetters));
}

void ConvertSgfPiece(std::string_view piece, std::vector<std::string>& headers, std::string& result)
{
    const std::string tree = piece.starts_with('(') ? std::string(piece) : "(" + std::string(piece) + ")";
    std::vector<Node> nodes = parseNodes(cutPieces(tree).main);
    const Node first = headerNode(nodes);
    const int boardSize = boardSizeOf(first);
    headers = headerList(first, boardSize);
    result = convertNodes(std::move(nodes), boardSize);
}

void ImportSgfBytes(std::string_view bytes, std::vector<std::string>& headers, std::string& result)
{
    const std::string text = DecodeSgfBytes(bytes);
    const GameTreePieces pieces = cutPieces(text);
    std::vector<Node> main = parseNodes(pieces.main);
    const Node first = headerNode(main);
    const int boardSize = boardSizeOf(first);
    headers = headerList(first, boardSize);
    const std::string mainText = convertNodes(std::move(main), boardSize);
    const std::string variationText = convertNodes(parseNodes(pieces.variation), boardSize);
    result.clear();
    result.reserve(2 * mainText.size() + variationText.size() + 6);
    result += mainText;
    result += "<M ";
    result += mainText;
    result += variationText;
    result += "/M>";
}

void ImportSgfText(platform::Stream* stream, std::vector<std::string>& headers, std::string& result)
{
    if (!stream)
        return;
    const std::int64_t left = std::max<std::int64_t>(stream->remaining(), 0);
    std::string bytes(static_cast<std::size_t>(left), '\0');
    bytes.resize(stream->read(bytes.data(), bytes.size()));
    ImportSgfBytes(bytes, headers, result);
}

}  // namespace records
