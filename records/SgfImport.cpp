#include "records/SgfImport.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/core/TextBuffer.h"
#include "platform/core/TextCodec.h"
#include "platform/core/WideVectors.h"
#include "records/BasicClass.h"
#include "records/Coordinates.h"
#include "records/MoveText.h"
#include "records/SgfCharset.h"
#include "records/SgfLineMarks.h"
#include "records/SgfText.h"
#include "records/SgfTextValue.h"

namespace records {
namespace {

#define RECORDS_ALWAYS_INLINE inline __attribute__((always_inline))

using namespace sgftext;

constexpr int kSgfLetters = 19;

// A property name as SGF readers take it: its upper-case letters only ("AddBlack", "SiZe" and
// "PlayerBlack" of FF[1] to FF[3] files are AB, SZ and PB), packed one a byte. Names of more than four
// letters are none this reader knows; they share one value.
using PropertyId = std::uint32_t;
constexpr PropertyId kLongName = 0xFFFFFFFF;

constexpr PropertyId operator""_id(const char* name, std::size_t length)
{
    PropertyId id = 0;
    for (std::size_t i = 0; i < length; ++i)
        id |= static_cast<PropertyId>(static_cast<unsigned char>(name[i])) << (8 * i);
    return id;
}

// The name that the text before a value gives it; none when the text is blanks only (or empty): the
// value is then one more of the property before.
RECORDS_ALWAYS_INLINE std::optional<PropertyId> propertyName(std::string_view text)
{
    // Nearly every name is one or two capitals right before its value.
    if (text.size() == 1 && text[0] >= 'A' && text[0] <= 'Z')
        return static_cast<PropertyId>(text[0]);
    if (text.size() == 2 && text[0] >= 'A' && text[0] <= 'Z' && text[1] >= 'A' && text[1] <= 'Z')
        return static_cast<PropertyId>(text[0]) | static_cast<PropertyId>(text[1]) << 8;
    PropertyId id = 0;
    int letters = 0;
    bool named = false;
    for (char c : text) {
        if (c < 'A' || c > 'Z') {
            named = named || !isBlank(c);
            continue;
        }
        named = true;
        if (letters == 4)
            return kLongName;
        id |= static_cast<PropertyId>(c) << (8 * letters++);
    }
    if (!named)
        return std::nullopt;
    return id;
}

struct Property {
    PropertyId name = 0;
    std::span<const std::string_view> values;  // raw, escapes kept; never empty
};
using Properties = std::span<const Property>;

// The index of the "]" that ends a value, looking from from on (a place in the value that no escape
// before it reaches); npos when it does not end. Each "\\" escapes the byte after it, so a "]" ends the
// value when an even number of "\\" stand right before it.
std::size_t valueEndFromByBytes(std::string_view text, std::size_t from)
{
    const char* const data = text.data();
    const std::size_t size = text.size();
    std::size_t at = from;
#if defined(__SSE2__)
    while (at < size && size - at >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        const auto close = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(']'))));
        const auto escape = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))));
        if ((close | escape) == 0) {
            at += 16;
            continue;
        }
        const auto first = static_cast<std::size_t>(std::countr_zero(close | escape));
        if ((close >> first) & 1)
            return at + first;
        at += first + 2;
    }
#endif
    while (at < size) {
        if (data[at] == ']')
            return at;
        at += data[at] == '\\' ? 2 : 1;
    }
    return std::string_view::npos;
}

#ifdef PLATFORM_BYTE_COMPRESS
// The same 64 bytes at a time, the escapes among them found at once: in a run of "\\" every second one
// escapes the next, from the first of the run on.
__attribute__((target("avx512bw,avx512vl"))) std::size_t valueEndFromByBlocks(std::string_view text,
                                                                              std::size_t from)
{
    const char* const data = text.data();
    const std::size_t size = text.size();
    std::size_t at = from;
    std::uint64_t carried = 0;  // 1 when the first byte is escaped by the last of the 64 before
    while (size - at >= 64) {
        const __m512i bytes = _mm512_loadu_si512(data + at);
        const std::uint64_t close = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(']'));
        const std::uint64_t backslashes = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\\')) & ~carried;
        std::uint64_t escaped = carried;
        carried = 0;
        if (backslashes != 0) {
            const std::uint64_t escapes = platform::everySecondOfRuns(backslashes);
            escaped |= escapes << 1;
            carried = escapes >> 63;
        }
        if (const std::uint64_t ends = close & ~escaped; ends != 0)
            return at + static_cast<std::size_t>(std::countr_zero(ends));
        at += 64;
    }
    return valueEndFromByBytes(text, at + carried);
}
#endif

std::size_t valueEndFrom(std::string_view text, std::size_t from)
{
#ifdef PLATFORM_BYTE_COMPRESS
    if (platform::byteCompressRuns())
        return valueEndFromByBlocks(text, from);
#endif
    return valueEndFromByBytes(text, from);
}

const Property* find(Properties node, PropertyId name)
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

// The same from the value's start. Most values are points: their few bytes are looked at in place,
// eight at once where the text holds them.
inline std::size_t valueEnd(std::string_view text, std::size_t open)
{
    const char* data = text.data();
    if (text.size() - open > 8) {
        std::uint64_t chunk;
        std::memcpy(&chunk, data + open + 1, 8);
        const std::uint64_t close = bytesBelow(chunk ^ (kOnes * ']'), 1);
        const std::uint64_t escape = bytesBelow(chunk ^ (kOnes * '\\'), 1);
        // A point: the end is known by a branch, so the reading of what follows need not wait for these
        // bytes.
        if ((close & 0xFFFFFF) == 0x800000 && (escape & 0xFFFF) == 0)
            return open + 3;
        // The lowest of either is exact: the first "]" or "\\".
        const std::uint64_t first = (close | escape) & (~(close | escape) + 1);
        if (first & close)
            return open + 1 + static_cast<std::size_t>(std::countr_zero(first)) / 8;
        return valueEndFrom(text, first == 0 ? open + 9 : open + 1);
    }
    const std::size_t end = std::min(text.size(), open + 9);
    for (std::size_t at = open + 1; at < end; ++at) {
        if (data[at] == ']')
            return at;
        if (data[at] == '\\')
            break;
    }
    return valueEndFrom(text, open + 1);
}

using platform::TextBuffer;

// Room for n more bytes at the end of a string, written from the pointer returned and taken by grow: a
// string's room is zero-filled as it is made, a TextBuffer's is not.
char* room(std::string& out, std::size_t n)
{
    const std::size_t size = out.size();
    out.resize(size + n);
    return out.data() + size;
}
char* room(TextBuffer& out, std::size_t n)
{
    return out.room(n);
}
void grow(std::string& out, const char* end)
{
    out.resize(static_cast<std::size_t>(end - out.data()));
}
void grow(TextBuffer& out, const char* end)
{
    out.grow(end);
}

// Appends a comment, name or header value as it goes into the move text or the header list (see
// WriteSgfTextValue). With open and close, the text goes between them, and none of the three is appended
// when the value gives no text. readable is the text that holds raw, up to its end: bytes past the value
// are read (and left alone) where it has them.
template <typename Out>
void appendTextValue(Out& out, std::string_view raw, std::string_view open = {}, std::string_view close = {},
                     std::string_view readable = {})
{
    char* const start = room(out, open.size() + SgfTextValueRoom(raw.size()) + close.size());
    char* const textStart = std::copy(open.begin(), open.end(), start);
    const char* const readEnd = readable.empty() ? raw.data() + raw.size() : readable.data() + readable.size();
    char* const end = WriteSgfTextValue(textStart, raw, readEnd);
    grow(out, end == textStart ? start : std::copy(close.begin(), close.end(), end));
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

constexpr int letterNumber(char c)
{
    return c >= 'A' && c < 'A' + kSgfLetters ? c - 'A' + 1 : 0;
}

// The point of a plain (upper-case, unescaped) value.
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

// The point of a raw value that is not two letters of the board (see rawPoint).
SgfPoint rawPointSlowly(std::string_view raw, int boardSize)
{
    if (raw.size() == 2 && raw[0] != '\\' && !isBlank(raw[0]) && !isBlank(raw[1])) {
        const char pair[2] = {upper(raw[0]), upper(raw[1])};
        return readPoint(std::string_view(pair, 2), boardSize);
    }
    return readPoint(plainValue(raw), boardSize);
}

// The line number (from 1) of each byte that is a point letter in either case, 0 for the others.
constexpr std::array<std::uint8_t, 256> kPointLetters = [] {
    std::array<std::uint8_t, 256> numbers{};
    for (int c = 0; c < 256; ++c)
        numbers[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(letterNumber(upper(static_cast<char>(c))));
    return numbers;
}();

// The point of a raw value; two letters, as nearly every point is written, are read in place.
RECORDS_ALWAYS_INLINE SgfPoint rawPoint(std::string_view raw, int boardSize)
{
    if (raw.size() == 2) {
        const int x = kPointLetters[static_cast<unsigned char>(raw[0])];
        const int y = kPointLetters[static_cast<unsigned char>(raw[1])];
        if (x != 0 && y != 0)
            return x <= boardSize && y <= boardSize ? SgfPoint{SgfPoint::Kind::Board, x, y} : SgfPoint{};
    }
    return rawPointSlowly(raw, boardSize);
}

// An entry of stones or marks: its kind (a colour, a mark, a label) and the point's board letters.
template <typename Out>
void appendEntry(Out& out, char kind, int x, int y)
{
    const char entry[3] = {kind, kCoordinateLetters[x], kCoordinateLetters[y]};
    out.append(entry, 3);
}

// Calls add(x, y) for the board points of a value: one point, or a rectangle "aa:cc".
template <typename Add>
void forEachPoint(std::string_view raw, int boardSize, Add&& add)
{
    if (raw.size() != 2) {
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
    }
    const SgfPoint point = rawPoint(raw, boardSize);
    if (point.kind == SgfPoint::Kind::Board)
        add(point.x, point.y);
}

// Mark entries of CR, TR, MA, SQ and LB; false for other properties. A label is one letter: other
// labels (digits, words, other scripts) have no mark of their own.
template <typename Out>
bool addMarks(Out& marks, const Property& property, int boardSize)
{
    char kind = 0;
    switch (property.name) {
    case "CR"_id:
        kind = '0';
        break;
    case "TR"_id:
        kind = '1';
        break;
    case "MA"_id:
        kind = '3';
        break;
    case "SQ"_id:
        kind = '4';
        break;
    case "LB"_id:
        break;
    default:
        return false;
    }
    for (std::string_view raw : property.values) {
        if (kind != 0) {
            forEachPoint(raw, boardSize, [&](int x, int y) { appendEntry(marks, kind, x, y); });
            continue;
        }
        // Most labels are written plainly ("dd:A"): read in place.
        const bool plain = raw.size() == 4 && std::none_of(raw.begin(), raw.end(), [](char c) {
            return c == '\\' || isBlank(c);
        });
        const std::string value = plain ? std::string() : plainValue(raw);
        const std::string_view text = plain ? raw : std::string_view(value);
        const SgfPoint point = rawPoint(text.substr(0, 2), boardSize);
        if (text.size() != 4 || text[2] != ':' || point.kind != SgfPoint::Kind::Board)
            continue;
        const char label = plain ? upper(text[3]) : text[3];
        if (label < 'A' || label > 'Z')
            continue;
        appendEntry(marks, static_cast<char>(label - 'A' + 'a'), point.x, point.y);
    }
    return true;
}

// The header list's values after the board size: EV, RE, PC, DT, PW, PB, WR, BR.
constexpr std::array<PropertyId, kSgfHeaderLines - 1> kHeaderNames = {"EV"_id, "RE"_id, "PC"_id, "DT"_id,
                                                                    "PW"_id, "PB"_id, "WR"_id, "BR"_id};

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

// ------------------------------------------------------------------------------------------------------
// Reading nodes.

// The properties of one node, read value by value into buffers kept from node to node.
class PropertyReader {
public:
    void clear()
    {
        properties_.clear();
        values_.clear();
    }
    // A value of the property whose name is the text before it: blanks only continue the one before.
    RECORDS_ALWAYS_INLINE void add(std::string_view nameText, std::string_view value)
    {
        const std::optional<PropertyId> name = propertyName(nameText);
        if (values_.size() == values_.capacity())
            grow();
        values_.push_back(value);
        if (name || properties_.empty()) {
            properties_.push_back({name.value_or(0), {&values_.back(), 1}});
        } else {
            const std::span<const std::string_view> values = properties_.back().values;
            properties_.back().values = {values.data(), values.size() + 1};
        }
    }
    // The properties read, valid until the next clear or add.
    Properties properties() const { return properties_; }
    // The properties of a node's text. A value that never ends ends the node.
    Properties read(std::string_view text)
    {
        clear();
        std::size_t pos = 0;
        for (std::size_t open = text.find('['); open != std::string_view::npos; open = text.find('[', pos)) {
            const std::size_t close = valueEnd(text, open);
            if (close == std::string_view::npos)
                break;
            add(text.substr(pos, open - pos), text.substr(open + 1, close - open - 1));
            pos = close + 1;
        }
        return properties();
    }

private:
    // Room for more values; the properties' values move with them.
    void grow()
    {
        std::vector<std::string_view> values;
        values.reserve(std::max<std::size_t>(16, 2 * values_.capacity()));
        values.assign(values_.begin(), values_.end());
        for (Property& property : properties_) {
            const auto first = static_cast<std::size_t>(property.values.data() - values_.data());
            property.values = {values.data() + first, property.values.size()};
        }
        values_ = std::move(values);
    }

    std::vector<std::string_view> values_;
    std::vector<Property> properties_;  // their values in values_
};

template <typename Out>
void appendPointStones(Out& stones, const Property& property, int boardSize, char colour)
{
    for (std::string_view raw : property.values) {
        forEachPoint(raw, boardSize, [&](int x, int y) { appendEntry(stones, colour, x, y); });
    }
}

template <typename Out>
void appendNodeStones(Out& out, Properties node, int boardSize)
{
    for (const Property& property : node) {
        if (property.name == "AB"_id || property.name == "AW"_id)
            appendPointStones(out, property, boardSize, property.name == "AB"_id ? 'B' : 'W');
    }
}

template <typename Out>
void appendNodeMarks(Out& out, Properties node, int boardSize)
{
    for (const Property& property : node)
        addMarks(out, property, boardSize);
}

// "<C " comment "/C>" and "<T " marks " /T>" of texts written by the calls, each left out when its call
// writes nothing.
template <typename Comment, typename Marks>
void appendTags(std::string& out, Comment&& comment, Marks&& marks)
{
    const std::size_t commentAt = out.size();
    out += "<C ";
    comment(out);
    if (out.size() == commentAt + 3)
        out.resize(commentAt);
    else
        out += "/C>";
    const std::size_t marksAt = out.size();
    out += "<T ";
    marks(out);
    if (out.size() == marksAt + 3)
        out.resize(marksAt);
    else
        out += " /T>";
}

void appendEndType(std::string& out, TNodeEndType end)
{
    if (end == TNodeEndType::tneNone)
        return;
    out += "<E ";
    out += static_cast<char>('0' + static_cast<int>(end));
    out += "/E>";
}

// ------------------------------------------------------------------------------------------------------
// The game tree as the file writes it.

constexpr std::uint32_t kNoNode = 0xFFFFFFFF;
// Most nodes read from one file; the tree is cut after them (problem files hold hundreds).
constexpr std::size_t kMaxNodes = 1u << 20;

// What the moves are made of: a node's place in the tree, its move and its mark. Where its text and
// item are is kept apart (NodeSpans), as only writing looks at them.
struct TreeNode {
    std::uint32_t parent = kNoNode;
    std::uint32_t firstChild = kNoNode;
    std::uint32_t lastChild = kNoNode;
    std::uint32_t nextSibling = kNoNode;
    // The move: 'B' or 'W' and its point on the tree's board as x * 32 + y (from 1), 0 for a pass;
    // colour 0 for none.
    char colour = 0;
    std::uint16_t point = 0;
    SgfLineMark mark = SgfLineMark::None;

    bool hasMove() const { return colour != 0; }
    bool hasOneChild() const { return firstChild != kNoNode && firstChild == lastChild; }
};
static_assert(sizeof(TreeNode) == 24);

struct NodeSpans {
    std::uint32_t textBegin = 0;  // its properties in the text
    std::uint32_t textEnd = 0;
    // Its item alone in GameTree::items: the move (with the node's stones) up to commentTag, then the
    // comment and the marks, each as its tag holding the text between the two offsets.
    std::uint32_t itemBegin = 0;
    std::uint32_t commentTag = 0;
    std::uint32_t commentBegin = 0;
    std::uint32_t commentEnd = 0;
    std::uint32_t marksBegin = 0;
    std::uint32_t marksEnd = 0;
    std::uint32_t itemEnd = 0;
};

struct GameTree {
    std::string_view text;
    std::vector<TreeNode> nodes;  // node 0 is the root; every node comes after its parent
    std::vector<NodeSpans> spans;  // by node
    // The items of the moves as the nodes give them alone: the move with its stones, "]", its comment
    // and its marks, written for a board of boardSize lines.
    TextBuffer items;
    int boardSize = kSgfLetters;

    std::string_view textOf(std::uint32_t node) const
    {
        return text.substr(spans[node].textBegin, spans[node].textEnd - spans[node].textBegin);
    }
};

// Whether blanks and then ";" follow the "(" at open.
bool opensGameTree(std::string_view text, std::size_t open)
{
    if (open >= text.size() || text[open] != '(')
        return false;
    std::size_t next = open + 1;
    while (next < text.size() && isBlank(text[next]))
        ++next;
    return next < text.size() && text[next] == ';';
}

// The first "(" that blanks and then ";" follow: text before a game tree (a note, a mail header) may
// hold "(" of its own. The first "(" when there is no such one.
std::size_t gameTreeStart(std::string_view text)
{
    for (std::size_t open = text.find('('); open != std::string_view::npos; open = text.find('(', open + 1)) {
        if (opensGameTree(text, open))
            return open;
    }
    return text.find('(');
}

// The mark of two marks of one node: wrong over right over none.
SgfLineMark strongerMark(SgfLineMark a, SgfLineMark b)
{
    return a == SgfLineMark::Wrong || b == SgfLineMark::None ? a : b;
}

// The start of a move's item: its colour, "[" and its point (of a value as the file writes it) on the
// board, "WW" for a pass (a point off the board is one). True when the move is a pass. The board's size
// is known by then: it is fixed at the first move.
inline bool appendMove(GameTree& tree, TreeNode& node, char colour, std::string_view raw)
{
    node.colour = colour;
    const SgfPoint point = rawPoint(raw, tree.boardSize);
    const bool pass = point.kind != SgfPoint::Kind::Board;
    node.point = pass ? 0 : static_cast<std::uint16_t>(point.x * 32 + point.y);
    // "B[" and the point's letters as one number (the first in the lowest byte): four bytes stored one by
    // one and read back as one would wait for each other.
    const auto letter = [](char c) { return static_cast<std::uint32_t>(static_cast<unsigned char>(c)); };
    const std::uint32_t text = letter(colour) | letter('[') << 8 |
                               letter(pass ? 'W' : kCoordinateLetters[point.x]) << 16 |
                               letter(pass ? 'W' : kCoordinateLetters[point.y]) << 24;
    tree.items.append(reinterpret_cast<const char*>(&text), 4);
    return pass;
}

// What a node tells once its properties are read: its move, its mark and its item. The mark is that of
// its comment and name by their words, WV ("wrong variation") and BM ("bad move") wrong, TE ("tesuji")
// right. The board size is the last SZ before the first move or mark (in the setup, where files write
// it): items already written for one size never change to another.
void finishNode(GameTree& tree, TreeNode& node, NodeSpans& spans, Properties properties, bool& sizeFixed)
{
    const Property* move = nullptr;
    const Property* comment = nullptr;
    bool stones = false;
    bool marks = false;
    for (const Property& property : properties) {
        switch (property.name) {
        case "B"_id:
        case "W"_id:
            if (!move)
                move = &property;
            break;
        case "C"_id:
            comment = &property;
            node.mark = strongerMark(node.mark, SgfTextMark(property.values.front()));
            break;
        case "N"_id:
            node.mark = strongerMark(node.mark, SgfTextMark(property.values.front()));
            break;
        case "WV"_id:
        case "BM"_id:
            node.mark = SgfLineMark::Wrong;
            break;
        case "TE"_id:
            node.mark = strongerMark(node.mark, SgfLineMark::Right);
            break;
        case "AB"_id:
        case "AW"_id:
            stones = true;
            break;
        case "CR"_id:
        case "TR"_id:
        case "MA"_id:
        case "SQ"_id:
        case "LB"_id:
            marks = true;
            break;
        case "SZ"_id:
            if (!sizeFixed)
                tree.boardSize = boardSizeOf(property.values.front());
            break;
        default:
            break;
        }
    }
    TextBuffer& items = tree.items;
    const auto offset = [&] { return static_cast<std::uint32_t>(items.size()); };
    spans.itemBegin = offset();
    if (move) {
        sizeFixed = true;
        const bool pass = appendMove(tree, node, move->name == "B"_id ? 'B' : 'W', move->values.front());
        // The move text keeps no stones on a pass.
        if (stones && !pass)
            appendNodeStones(items, properties, tree.boardSize);
    }
    spans.commentTag = offset();
    if (move)
        items.push_back(']');
    spans.commentBegin = spans.commentEnd = offset();
    if (comment) {
        appendTextValue(items, comment->values.front(), "<C ", "/C>", tree.text.substr(spans.textBegin));
        if (offset() != spans.commentBegin) {
            spans.commentBegin += 3;
            spans.commentEnd = offset() - 3;
        }
    }
    spans.marksBegin = spans.marksEnd = offset();
    if (marks) {
        sizeFixed = true;
        items.append("<T ", 3);
        spans.marksBegin = offset();
        appendNodeMarks(items, properties, tree.boardSize);
        spans.marksEnd = offset();
        if (spans.marksEnd == spans.marksBegin) {
            items.resize(spans.marksBegin - 3);
            spans.marksBegin = spans.marksEnd = offset();
        } else {
            items.append(" /T>", 4);
        }
    }
    spans.itemEnd = offset();
}

// A node of a move alone, ";B[dd]" right before the next node or a variation: finished as finishNode
// finishes it, without reading its one property as a property.
bool isMoveAlone(std::string_view text, std::size_t semicolon)
{
    if (text.size() - semicolon <= 6)
        return false;
    const char* node = text.data() + semicolon;
    const auto pointLetter = [](char c) { return c != ']' && c != '\\'; };
    return (node[1] == 'B' || node[1] == 'W') && node[2] == '[' && pointLetter(node[3]) && pointLetter(node[4]) &&
           node[5] == ']' && (node[6] == ';' || node[6] == '(' || node[6] == ')');
}

void finishMoveAlone(GameTree& tree, TreeNode& node, NodeSpans& spans, std::string_view text, bool& sizeFixed)
{
    const auto offset = [&] { return static_cast<std::uint32_t>(tree.items.size()); };
    spans.itemBegin = offset();
    sizeFixed = true;
    appendMove(tree, node, text[1], text.substr(3, 2));
    spans.commentTag = offset();
    tree.items.push_back(']');
    spans.commentBegin = spans.commentEnd = spans.marksBegin = spans.marksEnd = spans.itemEnd = offset();
}

// The text a game tree is read from: all of it at once, or text still being decoded, of which the
// reading waits for as much as it looks at.
struct TextSource {
    std::string_view whole;  // all of the text, when it is not being decoded
    SgfTextDecoding* decoding = nullptr;
    std::size_t expected = whole.size();  // how large the text is expected to be

    // The text so far: at least need bytes of it, unless it ends before.
    std::string_view upTo(std::size_t need) const { return decoding ? decoding->upTo(need) : whole; }
};

// Reads the first game tree in one pass: values end at their unescaped "]", so "(", ")" and ";" inside
// them are text. A value that never ends ends the reading; so does a tree of more than kMaxNodes nodes.
// Text still being decoded is read at least kLookAhead bytes behind its decoding. A value that does not
// end in what is decoded is looked at again once there is twice as much of it, so that a long value is
// not read over and over.
GameTree readGameTree(const TextSource& source)
{
    constexpr std::size_t kLookAhead = 64;
    GameTree tree;
    const auto more = [&](std::size_t need) {
        // Offsets into the text are 32 bits wide.
        const std::string_view now = source.upTo(need);
        tree.text = now.substr(0, std::min<std::size_t>(now.size(), 0xFFFFFFF0));
        return tree.text;
    };
    // (Made before the text is waited for.)
    const std::size_t expected = std::min<std::size_t>(source.expected, 0xFFFFFFF0);
    tree.items.reserve(expected + expected / 4);
    // Room for as many nodes as the text can hold (";B[aa]" takes six bytes): pages never written are
    // never touched, while growing would copy every node.
    tree.nodes.reserve(std::min<std::size_t>(expected / 6 + 16, kMaxNodes));
    tree.spans.reserve(tree.nodes.capacity());
    std::string_view text = more(kLookAhead);
    const char* data = text.data();
    PropertyReader reader;
    std::vector<std::uint32_t> open;  // the node before each "(" still open
    std::uint32_t current = kNoNode;
    bool inNode = false;  // properties read belong to the current node
    bool sizeFixed = false;
    std::size_t nameStart = 0;
    const auto endNode = [&](std::size_t at) {
        if (inNode) {
            NodeSpans& spans = tree.spans[current];
            spans.textEnd = static_cast<std::uint32_t>(at);
            finishNode(tree, tree.nodes[current], spans, reader.properties(), sizeFixed);
            reader.clear();
        }
        inNode = false;
    };
    std::size_t start = gameTreeStart(text);
    if (source.decoding && !opensGameTree(text, start)) {
        text = more(std::numeric_limits<std::size_t>::max());
        data = text.data();
        start = gameTreeStart(text);
    }
    // Up to limit, the reading need not look for more text.
    const auto limitOf = [&](std::string_view now, std::size_t need) {
        return source.decoding && now.size() >= need ? now.size() - kLookAhead : now.size();
    };
    std::size_t limit = limitOf(text, kLookAhead);
    for (std::size_t i = start;; ++i) {
        if (i >= limit) [[unlikely]] {
            if (source.decoding) {
                text = more(i + kLookAhead);
                data = text.data();
                limit = limitOf(text, i + kLookAhead);
            }
            if (i >= text.size())
                break;
        }
        switch (data[i]) {
        case '[': {
            std::size_t close = valueEnd(text, i);
            for (std::size_t size = text.size(); close == std::string_view::npos && source.decoding; size = text.size()) {
                const std::size_t need = size + std::max(kLookAhead, size - i);
                text = more(need);
                data = text.data();
                limit = limitOf(text, need);
                if (text.size() == size)
                    break;
                close = valueEnd(text, i);
            }
            if (close == std::string_view::npos) {
                endNode(i);
                return tree;
            }
            if (inNode)
                reader.add(text.substr(nameStart, i - nameStart), text.substr(i + 1, close - i - 1));
            i = close;
            nameStart = close + 1;
            break;
        }
        case ';': {
            endNode(i);
            if (tree.nodes.size() >= kMaxNodes || (current == kNoNode && !tree.nodes.empty()))
                return tree;
            const auto index = static_cast<std::uint32_t>(tree.nodes.size());
            TreeNode& node = tree.nodes.emplace_back();
            node.parent = current;
            tree.spans.emplace_back().textBegin = static_cast<std::uint32_t>(i + 1);
            if (current != kNoNode) {
                TreeNode& parent = tree.nodes[current];
                if (parent.firstChild == kNoNode)
                    parent.firstChild = index;
                else
                    tree.nodes[parent.lastChild].nextSibling = index;
                parent.lastChild = index;
            }
            current = index;
            inNode = true;
            nameStart = i + 1;
            // Most nodes are a move alone: finished at once, the reading going on at what follows it.
            if (isMoveAlone(text, i)) {
                tree.spans[index].textEnd = static_cast<std::uint32_t>(i + 6);
                finishMoveAlone(tree, tree.nodes[index], tree.spans[index], text.substr(i, 6), sizeFixed);
                inNode = false;
                i += 5;
            }
            break;
        }
        case '(':
            endNode(i);
            open.push_back(current);
            break;
        case ')':
            endNode(i);
            if (open.empty())
                return tree;
            current = open.back();
            open.pop_back();
            if (open.empty())
                return tree;
            break;
        default:
            break;
        }
    }
    endNode(text.size());
    return tree;
}

GameTree readGameTree(std::string_view text)
{
    return readGameTree(TextSource{text});
}

// ------------------------------------------------------------------------------------------------------
// The setup.

struct NodeItem {
    std::string move;  // "B[DD" or "W[WW": the colour, "[" and the point, without its added stones and "]"
    std::string stones;
    std::string comment;
    std::string marks;
};

// Adds the stones, marks and comment of a setup node's properties to item; the setup nodes are added
// one after another, a later comment or name replacing an earlier one.
void addSetupProperties(Properties node, int boardSize, NodeItem& item)
{
    for (const Property& property : node) {
        const bool black = property.name == "AB"_id || property.name == "B"_id;
        const bool white = property.name == "AW"_id || property.name == "W"_id;
        if (black || white) {
            appendPointStones(item.stones, property, boardSize, black ? 'B' : 'W');
        } else if (addMarks(item.marks, property, boardSize)) {
        } else if (property.name == "C"_id) {
            item.comment.clear();
            appendTextValue(item.comment, property.values.front());
        } else if (property.name == "N"_id) {
            std::string name = textValue(property.values.front());
            if (name != "答案")
                item.comment = std::move(name);
        }
    }
}

// The setup stones as one move that carries the others as added stones (item.move becomes its colour
// and point, item.stones the others). The board asks for the colour after the move's own, so with
// firstToPlay ('B' or 'W') a stone of the other colour goes first when there is one.
void setupMove(NodeItem& item, char firstToPlay = 0)
{
    const std::string& stones = item.stones;
    if (stones.empty())
        return;
    std::size_t first = 0;
    for (std::size_t i = 0; firstToPlay != 0 && i < stones.size(); i += 3) {
        if (stones[i] != firstToPlay) {
            first = i;
            break;
        }
    }
    item.move.assign(1, stones[first]);
    item.move += '[';
    item.move.append(stones, first + 1, 2);
    std::string others = stones.substr(0, first);
    others.append(stones, first + 3);
    item.stones = std::move(others);
}

// The setup's move with its stones, then its comment and marks followed by more of each.
void appendSetupItem(std::string& out, const NodeItem& item, std::string_view moreComment = {},
                     std::string_view moreMarks = {})
{
    if (!item.move.empty()) {
        out += item.move;
        if (!item.move.ends_with("WW"))
            out += item.stones;
        out += ']';
    }
    appendTags(
        out,
        [&](std::string& text) {
            text += item.comment;
            text += moreComment;
        },
        [&](std::string& text) {
            text += item.marks;
            text += moreMarks;
        });
}

struct Headers {
    char player = 0;  // PL: 'B' or 'W', 0 when absent
};

// The header list and the player to move, from the nodes of the setup.
Headers readHeaders(const GameTree& tree, std::span<const std::uint32_t> setup, std::vector<std::string>& headers)
{
    headers.assign(kSgfHeaderLines, std::string());
    Headers result;
    std::string charsetValue;
    std::string black;
    std::string white;
    bool haveBlack = false;
    bool haveWhite = false;
    PropertyReader reader;
    for (std::uint32_t index : setup) {
        const Properties node = reader.read(tree.textOf(index));
        for (const Property& property : node) {
            const auto it = std::find(kHeaderNames.begin(), kHeaderNames.end(), property.name);
            if (it != kHeaderNames.end())
                headers[1 + static_cast<std::size_t>(it - kHeaderNames.begin())] = textValue(property.values.front());
        }
        if (const Property* p = find(node, "CA"_id))
            charsetValue = unescapedWithoutBlanks(p->values.front());
        if (const Property* p = find(node, "PL"_id)) {
            const std::string value = plainValue(p->values.front());
            if (value == "B" || value == "1")
                result.player = 'B';
            else if (value == "W" || value == "2")
                result.player = 'W';
        }
        if (const Property* p = find(node, "PB"_id)) {
            black = unescapedWithoutBlanks(p->values.front());
            haveBlack = true;
        }
        if (const Property* p = find(node, "PW"_id)) {
            white = unescapedWithoutBlanks(p->values.front());
            haveWhite = true;
        }
    }
    // Player names in HZ come back as Chinese text.
    if (haveBlack && haveWhite && equalsIgnoringCase(charsetValue, "hz-gb-2312")) {
        headers[5] = guardAngles(DecodeHzText(white));
        headers[6] = guardAngles(DecodeHzText(black));
    }
    return result;
}

// ------------------------------------------------------------------------------------------------------
// The tree of moves that the move text holds, read from the game tree:
// - Nodes without a move are no moves of it: their children count as the children of the move above,
//   their stones ride on the moves below them, and their comment and marks go with a move: in a
//   sequence after a move, with that move; where they open a variation, with its first move; otherwise
//   (a variation of comments only) with the move above.
// - Sibling moves at the same point are one move, whose children are theirs in file order: the board
//   finds a clicked move among the children by its point, so only the first of them could be reached.
// - A pass where the student is to play (every second move from the first, as the board takes a click
//   and plays one reply) is left out like a node without a move: the student cannot play it, and the
//   move after it, where collections use a pass to start a second problem of the other colour, is his.
class MoveTree {
public:
    MoveTree(const GameTree& tree, bool endTypes) : tree_(tree), endTypes_(endTypes) {}

    // Fills headers and appends the tree's move text to out.
    void write(std::vector<std::string>& headers, std::string& out);
    // Then appends to the same out the main solution's move text: the setup and the first right line,
    // each move's item as the tree writes it.
    void appendSolution(std::string& out) const;

private:
    enum class Role : std::uint8_t { Unread, Move, Merged, Other };
    struct Link {
        std::uint32_t first = kNoNode;
        std::uint32_t last = kNoNode;
    };
    // What the move text makes of each node of the game tree.
    struct Place {
        Role role = Role::Unread;
        TNodeEndType end = TNodeEndType::tneNone;
        std::uint16_t kidCount = 0;     // up to 0xFFFF
        std::uint32_t above = kNoNode;  // the move (or setup) whose child it counts as
        Link kids;                      // of a move: its children
        std::uint32_t nextKid = kNoNode;
        Link merged;  // of a move: the sibling moves at its point, merged into it
        std::uint32_t nextMerged = kNoNode;
    };
    // Where the comments of nodes without a move go; kept only for files that have such nodes.
    struct Lent {
        Link before;  // of a move: nodes without a move whose comment goes before its own
        Link after;   // and after it
        std::uint32_t nextLent = kNoNode;
    };
    template <typename T>
    static void append(std::vector<T>& places, Link& link, std::uint32_t node, std::uint32_t T::*next)
    {
        if (link.first == kNoNode)
            link.first = node;
        else
            places[link.last].*next = node;
        link.last = node;
    }

    const TreeNode& node(std::uint32_t index) const { return tree_.nodes[index]; }
    const NodeSpans& spans(std::uint32_t index) const { return tree_.spans[index]; }
    std::uint64_t kidKey(std::uint32_t above, char colour, std::uint32_t point) const;
    std::uint32_t sibling(std::uint32_t above, std::uint32_t move, std::uint32_t& other) const;
    bool outOfTurn(std::uint32_t above, std::uint32_t move) const;
    void addKid(std::uint32_t above, std::uint32_t move);
    void removeKid(std::uint32_t above, std::uint32_t move);
    void readMoves();
    void lendComments();
    void markLines();
    SgfLineMark lineMark(std::uint32_t leaf);
    void judgeLines();
    void answerAlongRightLines();
    // Adds the nodes lent to the move before or after its own to sources_.
    void collect(std::uint32_t move, Link Lent::*lenders);
    void appendItem(std::string& out, std::uint32_t move);
    void writeLines(std::string& out);

    const GameTree& tree_;
    bool endTypes_;
    Headers headers_;
    std::vector<std::uint32_t> setup_;  // the root and the nodes without a move that only continue it
    std::uint32_t setupEnd_ = 0;
    NodeItem setupItem_;
    bool setupHasMove_ = false;
    std::uint32_t head_ = kNoNode;  // the first node of the text: the setup (a move of it), or a move in the root
    char firstColour_ = 0;          // of the file's first move: the colour to play after a setup without a move
    std::vector<Place> places_;     // by node
    std::vector<Lent> lent_;        // by node, when there are nodes of role Other
    // The children of moves with many, by kidKey: so a sibling at the same point is found at once.
    std::unordered_map<std::uint64_t, std::uint32_t> manyKids_;
    std::vector<std::uint32_t> moves_;  // in the order they were read: each after the move above it
    std::size_t others_ = 0;            // nodes of role Other
    std::vector<SgfLineMark> lineMarks_;
    std::vector<SgfLineMark> mergedMarks_;
    std::uint32_t solutionEnd_ = kNoNode;
    bool marksRight_ = false;  // the file marks lines right
    std::vector<std::uint32_t> stack_;
    std::vector<std::uint32_t> sources_;  // of the item being written
    PropertyReader reader_;
    std::string comment_;  // of the setup's item
    std::string marks_;
    // The main solution's moves from the head, and where the text holds their items.
    std::vector<std::uint32_t> solution_;
    std::vector<std::pair<std::size_t, std::size_t>> solutionItems_;
};

// Moves with more children than this find a child by its point in manyKids_.
constexpr std::uint32_t kFewKids = 8;

std::uint64_t MoveTree::kidKey(std::uint32_t above, char colour, std::uint32_t point) const
{
    return (static_cast<std::uint64_t>(above) << 16) | (static_cast<std::uint64_t>(colour) << 10) | point;
}

// The child of above at the point and of the colour of the move, if there is one; other is the child at
// that point of the other colour, if there is one.
std::uint32_t MoveTree::sibling(std::uint32_t above, std::uint32_t move, std::uint32_t& other) const
{
    const char colour = node(move).colour;
    const std::uint32_t point = node(move).point;
    other = kNoNode;
    if (places_[above].kidCount > kFewKids) {
        if (const auto found = manyKids_.find(kidKey(above, colour, point)); found != manyKids_.end())
            return found->second;
        const auto found = manyKids_.find(kidKey(above, colour == 'B' ? 'W' : 'B', point));
        other = found == manyKids_.end() ? kNoNode : found->second;
        return kNoNode;
    }
    for (std::uint32_t kid = places_[above].kids.first; kid != kNoNode; kid = places_[kid].nextKid) {
        if (node(kid).point != point)
            continue;
        if (node(kid).colour == colour)
            return kid;
        other = kid;
    }
    return kNoNode;
}

// Whether a child of above plays out of turn: in the colour of the move above, as the move after a pass
// left out does.
bool MoveTree::outOfTurn(std::uint32_t above, std::uint32_t move) const
{
    const char colour = node(move).colour;
    return node(above).hasMove() ? colour == node(above).colour : colour != firstColour_;
}

void MoveTree::addKid(std::uint32_t above, std::uint32_t move)
{
    Place& place = places_[above];
    append(places_, place.kids, move, &Place::nextKid);
    if (place.kidCount < 0xFFFF)
        ++place.kidCount;
    if (place.kidCount == kFewKids + 1) {
        for (std::uint32_t kid = place.kids.first; kid != kNoNode; kid = places_[kid].nextKid)
            manyKids_.emplace(kidKey(above, node(kid).colour, node(kid).point), kid);
    } else if (place.kidCount > kFewKids) {
        manyKids_.emplace(kidKey(above, node(move).colour, node(move).point), move);
    }
}

// Takes a child with its lines out of the tree.
void MoveTree::removeKid(std::uint32_t above, std::uint32_t move)
{
    Place& place = places_[above];
    if (place.kidCount > kFewKids)
        manyKids_.erase(kidKey(above, node(move).colour, node(move).point));
    if (place.kidCount < 0xFFFF)
        --place.kidCount;
    if (place.kids.first == move) {
        place.kids.first = places_[move].nextKid;
        if (place.kids.last == move)
            place.kids.last = kNoNode;
    } else {
        std::uint32_t before = place.kids.first;
        while (places_[before].nextKid != move)
            before = places_[before].nextKid;
        places_[before].nextKid = places_[move].nextKid;
        if (place.kids.last == move)
            place.kids.last = before;
    }
    places_[move].nextKid = kNoNode;
}

// Walks the game tree below the head in file order, giving every node its role and every move its
// children.
void MoveTree::readMoves()
{
    places_.assign(tree_.nodes.size(), Place{});
    // Each move's own mark, or the first of the moves merged into it (markLines goes on from there).
    mergedMarks_.assign(tree_.nodes.size(), SgfLineMark::None);
    struct Visit {
        std::uint32_t node;
        std::uint32_t above;
        std::uint32_t turn;  // of the node when it is a move: 0 the student's first
    };
    std::vector<Visit> stack;
    const auto pushChildren = [&](std::uint32_t at, std::uint32_t above, std::uint32_t turn) {
        const std::size_t from = stack.size();
        for (std::uint32_t k = node(at).firstChild; k != kNoNode; k = node(k).nextSibling)
            stack.push_back({k, above, turn});
        std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(from), stack.end());
    };
    places_[head_].role = Role::Move;
    moves_.push_back(head_);
    pushChildren(head_, head_, 0);
    while (!stack.empty()) {
        Visit visit = stack.back();
        stack.pop_back();
        // Down a line as long as each node has one child.
        for (;;) {
            Place& place = places_[visit.node];
            place.above = visit.above;
            const TreeNode& at = node(visit.node);
            // A move's mark, or else the mark nearest it of the nodes without a move right above it.
            const auto own = [&] {
                SgfLineMark mark = at.mark;
                for (std::uint32_t up = at.parent; mark == SgfLineMark::None && places_[up].role == Role::Other;
                     up = node(up).parent)
                    mark = node(up).mark;
                return mark;
            };
            Visit next = visit;
            std::uint32_t other = kNoNode;
            if (!at.hasMove() || (visit.turn % 2 == 0 && at.point == 0)) {
                place.role = Role::Other;
                ++others_;
            } else if (const std::uint32_t same = sibling(visit.above, visit.node, other); same != kNoNode) {
                place.role = Role::Merged;
                append(places_, places_[same].merged, visit.node, &Place::nextMerged);
                if (mergedMarks_[same] == SgfLineMark::None)
                    mergedMarks_[same] = own();
                next.above = same;
                ++next.turn;
            } else if (other != kNoNode && outOfTurn(visit.above, visit.node) && !outOfTurn(visit.above, other)) {
                // The board finds a move by its point alone: where the colour to play has a move, one
                // of the other colour after a pass left out is left out with its lines.
                break;
            } else {
                if (other != kNoNode && outOfTurn(visit.above, other) && !outOfTurn(visit.above, visit.node))
                    removeKid(visit.above, other);
                place.role = Role::Move;
                mergedMarks_[visit.node] = own();
                moves_.push_back(visit.node);
                addKid(visit.above, visit.node);
                next.above = visit.node;
                ++next.turn;
            }
            if (!at.hasOneChild()) {
                pushChildren(visit.node, next.above, next.turn);
                break;
            }
            next.node = at.firstChild;
            visit = next;
        }
    }
}

void MoveTree::lendComments()
{
    if (others_ == 0)
        return;
    lent_.assign(tree_.nodes.size(), Lent{});
    for (std::uint32_t at = setupEnd_ + 1; at < tree_.nodes.size(); ++at) {
        if (places_[at].role != Role::Other)
            continue;
        // In a sequence after a move: with that move.
        bool sequence = true;
        std::uint32_t above = at;
        do {
            above = node(above).parent;
            sequence = sequence && node(above).hasOneChild();
        } while (places_[above].role == Role::Other);
        std::uint32_t below = node(at).firstChild;
        while (below != kNoNode && places_[below].role == Role::Other)
            below = node(below).firstChild;
        if (!sequence && below != kNoNode)
            append(lent_, lent_[below].before, at, &Lent::nextLent);
        else
            append(lent_, lent_[above].after, at, &Lent::nextLent);
    }
}

// The mark of the line that ends at leaf: that of the node nearest its end that marks it, the nodes
// without a move after the leaf first, then the nodes of the file's own line up to the leaf. A line
// that the file marks nowhere but that goes on from moves merged with another line's (a variation of
// the answer that repeats its first moves) takes the mark of the nearest of those.
SgfLineMark MoveTree::lineMark(std::uint32_t leaf)
{
    const auto sameMoves = [&](std::uint32_t move, auto&& visit) -> SgfLineMark {
        if (const SgfLineMark mark = visit(move); mark != SgfLineMark::None)
            return mark;
        for (std::uint32_t m = places_[move].merged.first; m != kNoNode; m = places_[m].nextMerged) {
            if (const SgfLineMark mark = visit(m); mark != SgfLineMark::None)
                return mark;
        }
        return SgfLineMark::None;
    };
    const auto after = [&](std::uint32_t end) {
        stack_.assign(1, end);
        while (!stack_.empty()) {
            const std::uint32_t at = stack_.back();
            stack_.pop_back();
            if (at != end && node(at).mark != SgfLineMark::None)
                return node(at).mark;
            const std::size_t from = stack_.size();
            for (std::uint32_t k = node(at).firstChild; k != kNoNode; k = node(k).nextSibling)
                stack_.push_back(k);
            std::reverse(stack_.begin() + static_cast<std::ptrdiff_t>(from), stack_.end());
        }
        return SgfLineMark::None;
    };
    if (const SgfLineMark mark = sameMoves(leaf, after); mark != SgfLineMark::None)
        return mark;
    if (const SgfLineMark mark = sameMoves(leaf, [&](std::uint32_t end) { return lineMarks_[end]; });
        mark != SgfLineMark::None)
        return mark;
    return mergedMarks_[leaf];
}

// For each node the mark nearest it on the file's own line (from the setup down), and for each move
// the mark nearest it on the line of moves as merged, where each move counts with the moves merged into
// it and the nodes without a move right before them.
void MoveTree::markLines()
{
    lineMarks_.assign(tree_.nodes.size(), SgfLineMark::None);
    for (std::uint32_t at = setupEnd_ + 1; at < tree_.nodes.size(); ++at)
        lineMarks_[at] = node(at).mark != SgfLineMark::None ? node(at).mark : lineMarks_[node(at).parent];
    // Each move comes after the move it is a child of; readMoves left it the first mark of it and the
    // moves merged into it, each with the nodes without a move right before it.
    for (std::uint32_t move : moves_) {
        if (move != head_ && mergedMarks_[move] == SgfLineMark::None)
            mergedMarks_[move] = mergedMarks_[places_[move].above];
    }
}

// Each line ends solving the problem or failing it: the lines the file marks right solve it; when it
// marks none right, its main line does (the first variation at every branch), or, when that one is
// marked wrong, the first line after it that is not.
void MoveTree::judgeLines()
{
    std::vector<std::pair<std::uint32_t, SgfLineMark>> leaves;  // in the order the text writes them
    std::vector<std::uint32_t> stack{head_};
    while (!stack.empty()) {
        const std::uint32_t at = stack.back();
        stack.pop_back();
        const std::size_t from = stack.size();
        for (std::uint32_t k = places_[at].kids.first; k != kNoNode; k = places_[k].nextKid)
            stack.push_back(k);
        if (stack.size() == from && !(at == setupEnd_ && setupHasMove_))
            leaves.emplace_back(at, SgfLineMark::None);
        std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(from), stack.end());
    }
    for (auto& [leaf, mark] : leaves) {
        mark = lineMark(leaf);
        marksRight_ = marksRight_ || mark == SgfLineMark::Right;
    }
    for (const auto& [leaf, mark] : leaves) {
        const bool right = marksRight_ ? mark == SgfLineMark::Right
                                      : solutionEnd_ == kNoNode && mark != SgfLineMark::Wrong;
        if (right && solutionEnd_ == kNoNode)
            solutionEnd_ = leaf;
        places_[leaf].end = right ? TNodeEndType::tneSolve : TNodeEndType::tneError;
    }
}

// The board answers a student's move with its first child. Where the file marks right lines and the
// first reply to a move leads to none while another reply does, that reply goes first, so a student on
// a right line is answered along it: collections list replies that fail before the one the right line
// takes. (Where the file marks none, the first children are the main line, which solves.) The
// student's own moves keep the file's order.
void MoveTree::answerAlongRightLines()
{
    if (!marksRight_)
        return;
    // Whether a right line goes through each move: its lines' ends, taken up to the moves above them
    // (each move was read after the move above it). The head is no move of the student's, so he plays
    // its children and every second move below them.
    std::vector<bool> solves(places_.size(), false);
    std::vector<bool> students(places_.size(), false);
    for (const std::uint32_t move : moves_) {
        if (move != head_)
            students[move] = !students[places_[move].above];
    }
    for (auto it = moves_.rbegin(); it != moves_.rend(); ++it) {
        const std::uint32_t move = *it;
        if (places_[move].end == TNodeEndType::tneSolve)
            solves[move] = true;
        if (solves[move] && move != head_)
            solves[places_[move].above] = true;
    }
    for (const std::uint32_t move : moves_) {
        Link& kids = places_[move].kids;
        if (!students[move] || kids.first == kids.last || solves[kids.first] || !solves[move])
            continue;
        std::uint32_t before = kids.first;
        while (places_[before].nextKid != kNoNode && !solves[places_[before].nextKid])
            before = places_[before].nextKid;
        const std::uint32_t kid = places_[before].nextKid;
        if (kid == kNoNode)
            continue;
        places_[before].nextKid = places_[kid].nextKid;
        if (kids.last == kid)
            kids.last = before;
        places_[kid].nextKid = kids.first;
        kids.first = kid;
    }
}

inline void MoveTree::collect(std::uint32_t move, Link Lent::*lenders)
{
    if (lent_.empty())
        return;
    for (std::uint32_t at = (lent_[move].*lenders).first; at != kNoNode; at = lent_[at].nextLent)
        sources_.push_back(at);
}

// A move's item: its move with the stones of the nodes without a move above it, then the comments and
// marks of the nodes lent to it, its own and those of the moves merged into it, then its end type.
// Most moves have none of those others: their item is the one the tree holds.
void MoveTree::appendItem(std::string& out, std::uint32_t move)
{
    const Place& place = places_[move];
    const TNodeEndType end = endTypes_ ? place.end : TNodeEndType::tneNone;
    const bool setup = move == setupEnd_ && setupHasMove_;
    // The question of a setup without stones goes with the first move.
    const bool question = move == head_ && !setup && (!setupItem_.comment.empty() || !setupItem_.marks.empty());
    const bool lends = !lent_.empty() && (lent_[move].before.first != kNoNode || lent_[move].after.first != kNoNode);
    if (!setup && !question && !lends && place.merged.first == kNoNode &&
        (move == head_ || places_[node(move).parent].role != Role::Other)) {
        out.append(tree_.items.data() + spans(move).itemBegin, spans(move).itemEnd - spans(move).itemBegin);
        appendEndType(out, end);
        return;
    }
    sources_.clear();
    if (!setup) {
        collect(move, &Lent::before);
        sources_.push_back(move);
    }
    collect(move, &Lent::after);
    for (std::uint32_t m = place.merged.first; m != kNoNode; m = places_[m].nextMerged) {
        collect(m, &Lent::before);
        sources_.push_back(m);
        collect(m, &Lent::after);
        // Merged lines lie far apart in the file, and the line's next move most often merges the nodes
        // right after these: fetched now, they are at hand when it is written.
        if (m + 4 < places_.size()) {
            __builtin_prefetch(&places_[m + 4]);
            __builtin_prefetch(&spans(m + 4));
            const TextBuffer& items = tree_.items;
            for (std::size_t ahead = 128; ahead <= 256; ahead += 64)
                __builtin_prefetch(items.data() + std::min<std::size_t>(spans(m).itemEnd + ahead, items.size()));
        }
    }
    // The comments and marks of the sources, each kind in one tag, straight from the items.
    const auto appendSpans = [&](std::string& text, std::uint32_t NodeSpans::*begin, std::uint32_t NodeSpans::*end) {
        for (std::uint32_t source : sources_) {
            const NodeSpans& from = spans(source);
            if (from.*end != from.*begin)
                text.append(tree_.items.data() + from.*begin, from.*end - from.*begin);
        }
    };
    if (setup) {
        comment_.clear();
        marks_.clear();
        appendSpans(comment_, &NodeSpans::commentBegin, &NodeSpans::commentEnd);
        appendSpans(marks_, &NodeSpans::marksBegin, &NodeSpans::marksEnd);
        appendSetupItem(out, setupItem_, comment_, marks_);
        return;
    }
    // The move as the node gives it, then the stones of the nodes without a move above it.
    out.append(tree_.items.data() + spans(move).itemBegin, spans(move).commentTag - spans(move).itemBegin);
    if (node(move).point != 0) {
        for (std::uint32_t stones = node(move).parent; stones != kNoNode && places_[stones].role == Role::Other;
             stones = node(stones).parent)
            appendNodeStones(out, reader_.read(tree_.textOf(stones)), tree_.boardSize);
    }
    out += ']';
    appendTags(
        out,
        [&](std::string& text) {
            if (question)
                text += setupItem_.comment;
            appendSpans(text, &NodeSpans::commentBegin, &NodeSpans::commentEnd);
        },
        [&](std::string& text) {
            if (question)
                text += setupItem_.marks;
            appendSpans(text, &NodeSpans::marksBegin, &NodeSpans::marksEnd);
        });
    appendEndType(out, end);
}

// The text from the head: each move, then the lines that branch off after it as variations ("<V "
// line "/V>"), then ";" and the line it continues with. Variations nested deeper than a reader follows
// are left out.
void MoveTree::writeLines(std::string& out)
{
    struct Step {
        std::uint32_t node;  // kNoNode: write text
        std::string_view text;
        int depth;
    };
    std::vector<Step> stack{{head_, {}, 0}};
    while (!stack.empty()) {
        const Step step = stack.back();
        stack.pop_back();
        if (step.node == kNoNode) {
            out += step.text;
            continue;
        }
        // A line: its moves one after the other up to the first that more lines go on from.
        for (std::uint32_t move = step.node;;) {
            const std::size_t itemAt = out.size();
            appendItem(out, move);
            // The main solution's moves come in its order, each before the moves below it.
            if (solutionItems_.size() < solution_.size() && move == solution_[solutionItems_.size()])
                solutionItems_.emplace_back(itemAt, out.size() - itemAt);
            const Link& kids = places_[move].kids;
            if (kids.first == kids.last || step.depth + 1 >= kMaxVariationDepth) {
                out += ';';
                if (kids.first == kNoNode)
                    break;
                move = kids.first;
                continue;
            }
            stack.push_back({kids.first, {}, step.depth});
            stack.push_back({kNoNode, ";", step.depth});
            const std::size_t from = stack.size();
            for (std::uint32_t k = places_[kids.first].nextKid; k != kNoNode; k = places_[k].nextKid) {
                stack.push_back({kNoNode, "<V ", step.depth});
                stack.push_back({k, {}, step.depth + 1});
                stack.push_back({kNoNode, "/V>", step.depth});
            }
            std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(from), stack.end());
            break;
        }
    }
}

void MoveTree::write(std::vector<std::string>& headers, std::string& out)
{
    if (tree_.nodes.empty()) {
        headers.assign(kSgfHeaderLines, std::string());
        headers[0] = std::to_string(kSgfLetters);
        return;
    }
    // The setup: the root and the nodes without a move that only continue it.
    setup_.push_back(0);
    if (!node(0).hasMove()) {
        while (node(setupEnd_).hasOneChild() && !node(node(setupEnd_).firstChild).hasMove()) {
            setupEnd_ = node(setupEnd_).firstChild;
            setup_.push_back(setupEnd_);
        }
    }
    headers_ = readHeaders(tree_, setup_, headers);
    // The items of the tree are written for the size the file gives before its first move.
    headers[0] = std::to_string(tree_.boardSize);
    // Nodes come in file order: the first move after the setup is the file's first move.
    std::uint32_t firstMove = setupEnd_ + 1;
    while (firstMove < tree_.nodes.size() && !node(firstMove).hasMove())
        ++firstMove;
    if (!node(setupEnd_).hasMove()) {
        for (std::uint32_t at : setup_)
            addSetupProperties(reader_.read(tree_.textOf(at)), tree_.boardSize, setupItem_);
        // The board asks for the colour of the first move, or for the player PL names.
        const char firstToPlay = firstMove < tree_.nodes.size() ? node(firstMove).colour : headers_.player;
        firstColour_ = firstToPlay;
        setupMove(setupItem_, firstToPlay);
        // Without stones the setup is a pass of the other colour, which the first moves are children of:
        // the board starts empty and asks for the first move, one line's as much as one of several. One
        // line's first move opens the text when it carries stones of its own (they are the position,
        // which the student sees before he plays) or is a pass (the pass the board starts from).
        const auto opensText = [&](std::uint32_t move) {
            return node(move).point == 0 || spans(move).commentTag - spans(move).itemBegin > 4;
        };
        if (setupItem_.move.empty() && firstMove < tree_.nodes.size() &&
            !(node(setupEnd_).hasOneChild() && opensText(firstMove)))
            setupItem_.move = firstToPlay == 'B' ? "W[WW" : "B[WW";
        setupHasMove_ = !setupItem_.move.empty();
        if (!setupHasMove_ && firstMove == tree_.nodes.size())
            return;
    }
    head_ = setupHasMove_ || node(setupEnd_).hasMove() ? setupEnd_ : firstMove;
    readMoves();
    lendComments();
    markLines();
    judgeLines();
    answerAlongRightLines();
    // The main solution repeats the items of its moves as the text writes them.
    for (std::uint32_t at = solutionEnd_ == kNoNode ? head_ : solutionEnd_; at != head_; at = places_[at].above)
        solution_.push_back(at);
    solution_.push_back(head_);
    std::reverse(solution_.begin(), solution_.end());
    solutionItems_.reserve(solution_.size());
    out.reserve(out.size() + tree_.items.size() + tree_.items.size() / 8);
    writeLines(out);
}

void MoveTree::appendSolution(std::string& out) const
{
    std::size_t length = 0;
    for (const auto& [at, size] : solutionItems_)
        length += size;
    // Room first: the items are copied from the text already in out.
    out.reserve(out.size() + length + solution_.size());
    for (const auto& [at, size] : solutionItems_) {
        out.append(out.data() + at, size);
        out += ';';
    }
    // Moves in lines nested too deep to be written have no item.
    out.append(solution_.size() - solutionItems_.size(), ';');
}

// The move text of a file's game tree, then its main solution.
void writeImport(const GameTree& tree, std::vector<std::string>& headers, std::string& result)
{
    result.clear();
    MoveTree moves(tree, true);
    moves.write(headers, result);
    result += "<M ";
    moves.appendSolution(result);
    result += "/M>";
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

std::string ConvertSgfSetupNode(std::string_view node)
{
    NodeItem item;
    PropertyReader reader;
    addSetupProperties(reader.read(node), kSgfLetters, item);
    setupMove(item);
    std::string out;
    appendSetupItem(out, item);
    return out + ';';
}

std::string ConvertSgfMoveNode(std::string_view node)
{
    const std::string text = "(;" + std::string(node) + ")";
    const GameTree tree = readGameTree(text);
    return std::string(tree.items.view()) + ';';
}

void ConvertSgfPiece(std::string_view piece, std::vector<std::string>& headers, std::string& result)
{
    std::string text;
    if (!piece.starts_with('('))
        text += '(';
    text += piece;
    if (!piece.starts_with('('))
        text += ')';
    const GameTree tree = readGameTree(text);
    result.clear();
    MoveTree(tree, false).write(headers, result);
}

void ImportSgfBytes(std::string_view bytes, std::vector<std::string>& headers, std::string& result)
{
    const std::string label = SgfCharsetLabel(bytes);
    // Large files in a code page are read while they are decoded, as long as the decoding stands.
    if (const std::unique_ptr<SgfTextDecoding> decoding = SgfTextDecoding::start(bytes, label)) {
        const GameTree tree = readGameTree(TextSource{{}, decoding.get(), bytes.size() + bytes.size() / 4});
        if (decoding->stands()) {
            writeImport(tree, headers, result);
            return;
        }
    }
    // UTF-8 is read as it stands, without a copy.
    SgfDecodedText decoded;
    const bool asItStands = DecodeSgfText(bytes, label, decoded);
    writeImport(readGameTree(asItStands ? bytes : decoded.view()), headers, result);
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
