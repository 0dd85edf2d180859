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
    std::vector<std::string_view> values;  // raw, escapes kept; never empty
};
using Properties = std::span<const Property>;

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

// Reads the properties of node texts, reusing its buffers from node to node.
class NodeReader {
public:
    // The properties of text, valid until the next read. A property without a closing "]" ends the node.
    Properties read(std::string_view text)
    {
        count_ = 0;
        std::size_t pos = 0;
        for (;;) {
            const std::size_t open = text.find('[', pos);
            if (open == std::string_view::npos)
                break;
            Property& property = next();
            for (char c : text.substr(pos, open - pos)) {
                if (!isBlank(c))
                    property.name += upper(c);
            }
            bool closed = true;
            for (std::size_t at = open;;) {
                const std::size_t close = valueEnd(text, at);
                if (close == std::string_view::npos) {
                    closed = false;
                    break;
                }
                property.values.push_back(text.substr(at + 1, close - at - 1));
                pos = close + 1;
                while (pos < text.size() && isBlank(text[pos]))
                    ++pos;
                if (pos >= text.size() || text[pos] != '[')
                    break;
                at = pos;
            }
            if (property.values.empty())
                --count_;
            if (!closed)
                break;
        }
        return {properties_.data(), count_};
    }

private:
    Property& next()
    {
        if (count_ == properties_.size())
            properties_.emplace_back();
        Property& property = properties_[count_++];
        property.name.clear();
        property.values.clear();
        return property;
    }

    std::vector<Property> properties_;
    std::size_t count_ = 0;
};

bool hasMove(Properties node)
{
    return std::any_of(node.begin(), node.end(), [](const Property& p) { return p.name == "B" || p.name == "W"; });
}

const Property* find(Properties node, std::string_view name)
{
    for (const Property& property : node) {
        if (property.name == name)
            return &property;
    }
    return nullptr;
}

// A value with its escapes resolved and its blanks removed (a line break after "\\" is a soft one and
// goes with them).
std::string unescapedWithoutBlanks(std::string_view raw)
{
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == '\\' && i + 1 < raw.size())
            c = raw[++i];
        if (!isBlank(c))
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

// Appends a comment, name or header value as it goes into the move text or the header list: escapes
// resolved ("\]" and "\[" become "】" and "【"), blanks removed, letters upper-cased, "<" and ">" made
// full-width. One pass over the value.
void appendTextValue(std::string& out, std::string_view raw)
{
    // Each character gives at most three bytes; written through a pointer, then cut to what was written.
    const std::size_t start = out.size();
    out.resize(start + 3 * raw.size());
    char* to = out.data() + start;
    const auto put = [&](std::string_view text) {
        for (char c : text)
            *to++ = c;
    };
    for (std::size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == '\\' && i + 1 < raw.size()) {
            c = raw[++i];
            if (c == ']') {
                put("】");
                continue;
            }
            if (c == '[') {
                put("【");
                continue;
            }
        }
        if (isBlank(c))
            continue;
        if (c == '<')
            put("＜");
        else if (c == '>')
            put("＞");
        else
            *to++ = upper(c);
    }
    out.resize(static_cast<std::size_t>(to - out.data()));
}

std::string textValue(std::string_view raw)
{
    std::string out;
    out.reserve(raw.size());
    appendTextValue(out, raw);
    return out;
}

// A value that holds points or a number: no blanks, upper case.
std::string plainValue(std::string_view raw)
{
    std::string out = unescapedWithoutBlanks(raw);
    for (char& c : out)
        c = upper(c);
    return out;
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

    void clear()
    {
        move.clear();
        comment.clear();
        marks.clear();
    }
};

void appendItem(std::string& out, const NodeItem& item)
{
    out += item.move;
    if (!item.comment.empty()) {
        out += "<C ";
        out += item.comment;
        out += "/C>";
    }
    if (!item.marks.empty()) {
        out += "<T ";
        out += item.marks;
        out += " /T>";
    }
    out += ';';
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

// Adds the stones, marks and comment of a setup node's properties to stones and item; the merged nodes
// of a piece's start are added one after another.
void addSetupProperties(Properties node, int boardSize, std::string& stones, NodeItem& item)
{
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
            item.comment.clear();
            appendTextValue(item.comment, property.values.front());
        } else if (property.name == "N") {
            std::string name = textValue(property.values.front());
            if (name != "答案")
                item.comment = std::move(name);
        }
    }
}

// The setup node's stones as one move in the colour of the first, carrying the others.
void setupMove(const std::string& stones, NodeItem& item)
{
    if (stones.empty())
        return;
    item.move = stones.substr(0, 1) + "[" + stones.substr(1) + "]";
}

// A move with its added stones (AB, AW) and tags. A node whose move is no point of the board keeps
// its stones as a setup node would.
void convertMoveNode(Properties node, int boardSize, NodeItem& item, std::string& stones)
{
    stones.clear();
    bool moveSeen = false;
    for (const Property& property : node) {
        if (property.name == "AB" || property.name == "AW") {
            for (std::string_view raw : property.values) {
                forEachPoint(raw, boardSize, [&](int x, int y) {
                    stones += property.name[1];
                    appendLetters(stones, x, y);
                });
            }
        } else if (property.name == "B" || property.name == "W") {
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
            item.comment.clear();
            appendTextValue(item.comment, property.values.front());
        }
    }
    // The move text keeps no stones on a pass, so a pass carries none.
    if (item.move.empty())
        setupMove(stones, item);
    else if (item.move.ends_with(']') && !item.move.ends_with("[WW]"))
        item.move.insert(item.move.size() - 1, stones);
}

// A node with a move anywhere in it is a move node; one without is read as a move node when it starts
// with a move annotation or a comment, otherwise as a setup node.
bool isMoveNode(Properties node)
{
    static constexpr std::array<std::string_view, 13> kMoveNodeStarts = {
        "KEY", "TE", "BM", "DO", "DM", "IT", "GB", "GW", "UC", "HO", "W", "B", "C"};
    return hasMove(node) ||
           (!node.empty() &&
            std::find(kMoveNodeStarts.begin(), kMoveNodeStarts.end(), node.front().name) != kMoveNodeStarts.end());
}

// Writes the items of a piece. An item without a move adds its comment and marks to the move before
// it, or, before the first move, to the first move; so each move is written once the next one comes.
class ItemWriter {
public:
    explicit ItemWriter(std::string& out) : out_(out) {}

    void take(NodeItem& item)
    {
        if (item.move.empty()) {
            NodeItem& target = havePrevious_ ? previous_ : pending_;
            target.comment += item.comment;
            target.marks += item.marks;
            return;
        }
        if (havePrevious_)
            appendItem(out_, previous_);
        std::swap(previous_, item);
        havePrevious_ = true;
        if (!pending_.comment.empty() || !pending_.marks.empty()) {
            previous_.comment.insert(0, pending_.comment);
            previous_.marks.insert(0, pending_.marks);
            pending_.clear();
        }
    }

    void finish()
    {
        if (havePrevious_)
            appendItem(out_, previous_);
        havePrevious_ = false;
    }

private:
    std::string& out_;
    NodeItem previous_;
    NodeItem pending_;
    bool havePrevious_ = false;
};

// Appends the move text of one piece's nodes to out. A first node without a move is a setup node, and
// the nodes without a move right after it are merged into it; a first node with a move (a variation
// that opens with a move or a pass) is a move like any later one.
void convertPiece(std::span<const std::string_view> nodes, int boardSize, std::string& out)
{
    if (nodes.empty())
        return;
    NodeReader reader;
    ItemWriter writer(out);
    NodeItem item;
    std::string stones;
    Properties properties = reader.read(nodes[0]);
    std::size_t i = 0;
    if (!hasMove(properties)) {
        for (; i < nodes.size(); ++i) {
            if (i > 0) {
                properties = reader.read(nodes[i]);
                if (hasMove(properties))
                    break;
            }
            addSetupProperties(properties, boardSize, stones, item);
        }
        setupMove(stones, item);
        writer.take(item);
    }
    while (i < nodes.size()) {
        item.clear();
        if (isMoveNode(properties)) {
            convertMoveNode(properties, boardSize, item, stones);
        } else {
            stones.clear();
            addSetupProperties(properties, boardSize, stones, item);
            setupMove(stones, item);
        }
        writer.take(item);
        if (++i < nodes.size())
            properties = reader.read(nodes[i]);
    }
    writer.finish();
}

// The board size and the header list of a piece: from its first node and the nodes without a move
// right after it.
int readHeaders(std::span<const std::string_view> nodes, std::vector<std::string>& headers)
{
    headers.assign(kSgfHeaderLines, std::string());
    NodeReader reader;
    int boardSize = kSgfLetters;
    std::string charsetValue;
    std::string_view black;
    std::string_view white;
    bool haveBlack = false;
    bool haveWhite = false;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const Properties node = reader.read(nodes[i]);
        if (i > 0 && hasMove(node))
            break;
        for (const Property& property : node) {
            if (property.name == "SZ")
                boardSize = boardSizeOf(property.values.front());
            const auto it = std::find(kHeaderNames.begin(), kHeaderNames.end(), property.name);
            if (it != kHeaderNames.end())
                headers[1 + (it - kHeaderNames.begin())] = textValue(property.values.front());
        }
        if (const Property* p = find(node, "CA"))
            charsetValue = unescapedWithoutBlanks(p->values.front());
        if (const Property* p = find(node, "PB")) {
            black = p->values.front();
            haveBlack = true;
        }
        if (const Property* p = find(node, "PW")) {
            white = p->values.front();
            haveWhite = true;
        }
    }
    headers[0] = std::to_string(boardSize);
    // Player names in HZ come back as Chinese text.
    if (haveBlack && haveWhite && equalsIgnoringCase(charsetValue, "hz-gb-2312")) {
        headers[5] = guardAngles(DecodeHzText(unescapedWithoutBlanks(white)));
        headers[6] = guardAngles(DecodeHzText(unescapedWithoutBlanks(black)));
    }
    return boardSize;
}

// The node texts of the first game tree's root sequence and of its last top-level variation.
struct GameTreePieces {
    std::vector<std::string_view> main;
    std::vector<std::string_view> variation;
};

// The first "(" that blanks and then ";" follow: text before a game tree (a note, a mail header) may
// hold "(" of its own. The first "(" when there is no such one.
std::size_t gameTreeStart(std::string_view text)
{
    for (std::size_t open = text.find('('); open != std::string_view::npos; open = text.find('(', open + 1)) {
        std::size_t next = open + 1;
        while (next < text.size() && isBlank(text[next]))
            ++next;
        if (next < text.size() && text[next] == ';')
            return open;
    }
    return text.find('(');
}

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
    std::size_t i = gameTreeStart(text);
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

// The value of the first CA property in the bytes, blanks removed; empty when there is none.
std::string declaredCharset(std::string_view bytes)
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
        return withoutBlanks(bytes.substr(open + 1, close - open - 1));
    }
    return {};
}

bool isUtf8Name(std::string_view charset)
{
    return equalsIgnoringCase(charset, "UTF-8") || equalsIgnoringCase(charset, "UTF8");
}

// Names of code page 936 and its subsets, and of HZ, whose player names are decoded on their own: read
// as code page 936 whatever the name says, since files that say GB2312 often hold GBK characters.
bool isCodePage936Name(std::string_view charset)
{
    static constexpr std::array<std::string_view, 12> kNames = {"GB2312", "GB_2312-80", "GBK", "CP936", "MS936",
                                                               "WINDOWS-936", "X-GBK", "EUC-CN", "EUCCN",
                                                               "CSGB2312", "HZ-GB-2312", "HZ"};
    return std::any_of(kNames.begin(), kNames.end(), [&](std::string_view name) { return equalsIgnoringCase(charset, name); });
}

// The Windows code page that files naming a charset are written in: a superset of it that reads "\"
// as itself (iconv's Shift_JIS reads the byte as a yen sign, which would undo SGF's escapes).
std::string windowsCharsetOf(const std::string& charset)
{
    static constexpr std::array<std::string_view, 6> kJapanese = {"SHIFT_JIS", "SHIFT-JIS", "SJIS", "X-SJIS",
                                                                  "MS_KANJI", "CSSHIFTJIS"};
    static constexpr std::array<std::string_view, 4> kKorean = {"EUC-KR", "EUCKR", "KS_C_5601-1987", "CSEUCKR"};
    const auto named = [&](const auto& names) {
        return std::any_of(names.begin(), names.end(), [&](std::string_view name) { return equalsIgnoringCase(charset, name); });
    };
    if (named(kJapanese))
        return "CP932";
    if (named(kKorean))
        return "CP949";
    return charset;
}

// The bytes decoded with the charset CA names, when iconv knows it and it reads SGF's own ASCII
// characters as themselves (so "[", "]", "\" and ";" are still where the file has them).
std::optional<std::string> decodeDeclared(std::string_view bytes, const std::string& declared)
{
    const std::string charset = windowsCharsetOf(declared);
    const bool plainName = !charset.empty() && charset.size() <= 40 && std::all_of(charset.begin(), charset.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
               c == '.' || c == ':' || c == '+';
    });
    if (!plainName)
        return std::nullopt;
    static constexpr std::string_view kProbe = "(;GM[1]C[a\\]b]AB[cd])";
    const std::optional<std::string> probe = platform::charsetToUtf8(kProbe, charset);
    if (!probe || *probe != kProbe)
        return std::nullopt;
    return platform::charsetToUtf8(bytes, charset);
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
    const std::string charset = declaredCharset(bytes);
    if (isUtf8Name(charset))
        return platform::sanitizeUtf8(bytes);
    // Bytes that are not ASCII prove an ASCII label wrong.
    const bool ascii = equalsIgnoringCase(charset, "US-ASCII") || equalsIgnoringCase(charset, "ASCII") ||
                       equalsIgnoringCase(charset, "ANSI_X3.4-1968");
    if (!ascii && !isCodePage936Name(charset)) {
        if (std::optional<std::string> decoded = decodeDeclared(bytes, charset))
            return std::move(*decoded);
    }
    return platform::cp936ToUtf8(bytes);
}

std::string ConvertSgfSetupNode(std::string_view node)
{
    NodeReader reader;
    NodeItem item;
    std::string stones;
    addSetupProperties(reader.read(node), kSgfLetters, stones, item);
    setupMove(stones, item);
    std::string out;
    appendItem(out, item);
    return out;
}

std::string ConvertSgfMoveNode(std::string_view node)
{
    NodeReader reader;
    NodeItem item;
    std::string stones;
    convertMoveNode(reader.read(node), kSgfLetters, item, stones);
    std::string out;
    appendItem(out, item);
    return out;
}

void ConvertSgfPiece(std::string_view piece, std::vector<std::string>& headers, std::string& result)
{
    const std::string tree = piece.starts_with('(') ? std::string(piece) : "(" + std::string(piece) + ")";
    const GameTreePieces pieces = cutPieces(tree);
    const int boardSize = readHeaders(pieces.main, headers);
    result.clear();
    convertPiece(pieces.main, boardSize, result);
}

void ImportSgfBytes(std::string_view bytes, std::vector<std::string>& headers, std::string& result)
{
    // Valid UTF-8 is read as it stands, without a copy.
    std::string decoded;
    std::string_view text = bytes;
    if (platform::detectByteOrderMark(bytes).mark != platform::ByteOrderMark::None || !platform::isValidUtf8(bytes)) {
        decoded = DecodeSgfBytes(bytes);
        text = decoded;
    }
    const GameTreePieces pieces = cutPieces(text);
    const int boardSize = readHeaders(pieces.main, headers);
    std::string main;
    convertPiece(pieces.main, boardSize, main);
    result.clear();
    result.reserve(2 * main.size() + 16);
    result += main;
    result += "<M ";
    result += main;
    convertPiece(pieces.variation, boardSize, result);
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
