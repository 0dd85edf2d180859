/*
 * Implements one move of a game record: its mark and drawing bookkeeping, lookup of a following
 * move by point text, and the text forms used for saving and display. Moves of a line are linked
 * through preNode_ and nextNode_. Each move may own a set of variation lines, whose heads
 * CheckNode and writeMoves reach through the lines' left_ and right_ links. writeMoves walks the
 * variation tree with an explicit stack, and disposeSubSteps tears it down from a work list. Tags
 * are written as '<', a letter, a blank, the value and a closing such as "/C>", the form
 * BasicSteps::readMoveTail parses back.
 */
#include "records/TStepNode.h"

#include <string>

#include "platform/core/MessageHook.h"
#include "records/DrawingData.h"
#include "records/MoveText.h"
#include "records/TSubSteps.h"

namespace records {
namespace {

// ASCII-only upper-casing, so 'c' and 'C' compare equal; every other byte passes through
// unchanged.
char upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Compares two two-letter points ignoring case, e.g. ('d','p') matches ('D','P').
bool samePoint(char a1, char a2, char b1, char b2)
{
    return upper(a1) == upper(b1) && upper(a2) == upper(b2);
}

// With letter 'C', value "hi" and closing "/C>" this appends "<C hi/C>"; readMoveTail drops that
// one blank and skips the three closing characters.
void appendTag(std::string& out, char letter, std::string_view value, std::string_view closing)
{
    out += '<';
    out += letter;
    out += ' ';
    out += value;
    out += closing;
}

}  // namespace

template <Variant V>
bool disposeSubSteps(std::unique_ptr<BasicSubSteps<V>> set) noexcept
{
    // Pending sets wait in this list rather than on the call stack; detachSubSets is handed the
    // list, so whatever it places there is destroyed in a later round of this loop.
    std::vector<std::unique_ptr<BasicSubSteps<V>>> work;
    try {
        work.push_back(std::move(set));
        while (!work.empty()) {
            std::unique_ptr<BasicSubSteps<V>> current = std::move(work.back());
            work.pop_back();
            current->detachSubSets(work);
            // Resetting before the next pop keeps at most one set alive outside the list.
            current.reset();
        }
        return true;
    } catch (...) {
        // What is still held (here or in work) is destroyed by the plain destructors.
        return false;
    }
}

// Each argument is narrowed to 8 bits, so values above 255 wrap; the row codes up to
// rows::kHandicap (251) fit.
template <Variant V>
BasicStepNode<V>::BasicStepNode(int inx, int iny, int mColor)
    : x(static_cast<std::uint8_t>(inx)), y(static_cast<std::uint8_t>(iny)), sColor(static_cast<std::uint8_t>(mColor))
{
}

template <Variant V>
BasicStepNode<V>::~BasicStepNode()
{
    // Neighbours are relinked only while they still point back at this move; BasicSteps::Clear
    // nulls both links first, so moves destroyed together never touch each other.
    if (preNode_ && preNode_->nextNode_ == this)
        preNode_->nextNode_ = nextNode_;
    if (nextNode_ && nextNode_->preNode_ == this)
        nextNode_->preNode_ = preNode_;
    // On failure the remainder is left to the ordinary destructors and a message is shown.
    if (subSteps_ && !disposeSubSteps(std::move(subSteps_)))
        platform::showMessage("Error in TStepNode.destory");
}

template <Variant V>
typename BasicStepNode<V>::Set& BasicStepNode<V>::ensureSubSteps()
{
    // Created on first use with this move as the set's owner; AddStep and readMoveTail rely on the
    // set existing afterwards.
    if (!subSteps_)
        subSteps_ = std::make_unique<Set>(this);
    return *subSteps_;
}

template <Variant V>
void BasicStepNode<V>::SetGraph(std::string_view inStr)
{
    // An empty text is the only way to clear marks here; texts of one or two characters are
    // ignored.
    if (inStr.empty()) {
        GraphStr.clear();
        return;
    }
    if (inStr.size() < 3)
        return;
    // Only whole 3-character entries are compared, on the point at offsets 1 and 2. With GraphStr
    // "Tab", adding "XAB" is refused because AB matches ab ignoring case; otherwise the whole of
    // inStr is appended, even when it is longer than one entry.
    for (std::size_t i = 0; i + 3 <= GraphStr.size(); i += 3) {
        if (samePoint(GraphStr[i + 1], GraphStr[i + 2], inStr[1], inStr[2]))
            return;
    }
    GraphStr += inStr;
}

template <Variant V>
bool BasicStepNode<V>::CheckInGraph(std::string_view instr) const
{
    // Only an exact two-letter point after trimming is looked up, so "dd " matches but "ddx" gives
    // false.
    const std::string_view point = trimText(instr);
    if (point.size() != 2)
        return false;
    for (std::size_t i = 0; i + 3 <= GraphStr.size(); i += 3) {
        if (samePoint(GraphStr[i + 1], GraphStr[i + 2], point[0], point[1]))
            return true;
    }
    return false;
}

template <Variant V>
BasicStepNode<V>* BasicStepNode<V>::CheckNode(std::string_view inStep)
{
    // A column letter followed by one to three decimal digits: "D16" gives column CorStrToNum('D')
    // and row 16, and any non-digit after the first character rejects the text.
    const std::string_view point = trimText(inStep);
    if (point.size() < 2 || point.size() > 4)
        return nullptr;
    const int column = CorStrToNum(point[0]);
    int row = 0;
    for (char c : point.substr(1)) {
        if (c < '0' || c > '9')
            return nullptr;
        row = row * 10 + (c - '0');
    }
    // Compared against the stored 8-bit coordinates, so a null node never matches.
    const auto at = [&](const BasicStepNode* node) { return node && node->x == column && node->y == row; };

    // The main continuation wins over every variation; finding it also makes it the current move
    // of its own line.
    if (at(nextNode_)) {
        nextNode_->parent_->currentNode_ = nextNode_;
        return nextNode_;
    }
    Set* set = subSteps_.get();
    // Without a variation set or a current variation line, only nextNode could have matched.
    if (!set || !set->currentSub_)
        return nullptr;
    Line* current = set->currentSub_;
    if (BasicStepNode* head = current->HeadNode(); at(head)) {
        current->currentNode_ = head;
        return head;
    }
    // Lines left of the current one are tried first, walking outwards through left_, then those to
    // the right through right_; the first matching head becomes both the set's current line and
    // that line's current move.
    for (Line* side : {current->left_, current->right_}) {
        const bool leftwards = side == current->left_;
        for (Line* line = side; line; line = leftwards ? line->left_ : line->right_) {
            if (BasicStepNode* head = line->HeadNode(); at(head)) {
                set->setCurrentSub(line);
                line->currentNode_ = head;
                return head;
            }
        }
    }
    return nullptr;
}

template <Variant V>
void BasicStepNode<V>::SelectDrawing(DrawingSelection SelIndex)
{
    // An out-of-range drawing or point leaves the previous selection untouched; point < 0 selects
    // the whole drawing.
    if (DrawingData.empty() || SelIndex.drawing < 0 || static_cast<std::size_t>(SelIndex.drawing) >= DrawingData.size())
        return;
    if (SelIndex.point >= 0 && static_cast<std::size_t>(SelIndex.point) >= DrawingData[SelIndex.drawing].Data.size())
        return;
    selected_ = SelIndex;
}

template <Variant V>
void BasicStepNode<V>::DeleteSelectedDrawingPoint()
{
    const DrawingSelection selection = selected_;
    if (selection.empty() || DrawingData.empty())
        return;
    // The selection is cleared before the range checks, so even a stale selection that deletes
    // nothing is dropped.
    selected_ = {};
    const auto index = static_cast<std::size_t>(selection.drawing);
    if (index >= DrawingData.size())
        return;
    std::vector<TRealPoint>& points = DrawingData[index].Data;
    if (selection.point >= 0) {
        const auto first = static_cast<std::size_t>(selection.point);
        if (first >= points.size())
            return;
        // A shape point goes with the one after it; at the last point only one is left, e.g. 5
        // points with point 4 gives count 1.
        const std::size_t count = std::min<std::size_t>(2, points.size() - first);
        points.erase(points.begin() + static_cast<std::ptrdiff_t>(first),
                     points.begin() + static_cast<std::ptrdiff_t>(first + count));
        // A drawing left without points, or a whole-drawing selection (point < 0), removes the
        // drawing itself.
        if (!points.empty())
            return;
    }
    DrawingData.erase(DrawingData.begin() + static_cast<std::ptrdiff_t>(index));
}

template <Variant V>
void BasicStepNode<V>::ClearDrawingData()
{
    DrawingData.clear();
    selected_ = {};
}

template <Variant V>
void BasicStepNode<V>::GetDrawingDataFromBuffer(std::span<const std::uint8_t> inBuffer)
{
    // The previous drawings are replaced entirely; selected_ is left as is, and its later uses
    // recheck the range.
    DrawingData = readDrawPoints(inBuffer);
}

template <Variant V>
std::uint32_t BasicStepNode<V>::DrawDataSize() const
{
    std::uint32_t size = 0;
    for (const TDrawPoint& drawing : DrawingData)
        size += 1 + 8 * static_cast<std::uint32_t>(drawing.Data.size());
    return size;
}

namespace {

template <typename Node>
void writePoint(std::string& out, const Node& node)
{
    out += '[';
    // A pass is written as [WW] and a handicap as Z plus the stone count from the column, e.g.
    // column 4 gives [Z4]; only board points carry the added stones inside the brackets.
    if (node.y == rows::kPass) {
        out += "WW";
    } else if (node.y == rows::kHandicap) {
        out += 'Z';
        out += std::to_string(node.x);
    } else {
        out += CorNumToStr(node.x);
        out += CorNumToStr(node.y);
        out += node.ShapeStr;
    }
    out += ']';
}

}  // namespace

template <Variant V>
void BasicStepNode<V>::writeHead(std::string& out) const
{
    // x and y both zero mark the setup move, written with I; otherwise colour 1 is B and any other
    // colour W.
    if (x + y == 0)
        out += 'I';
    else
        out += sColor == 1 ? 'B' : 'W';
    writePoint(out, *this);
    if (!Comment.empty())
        appendTag(out, 'C', Comment, "/C>");
    if constexpr (V == Variant::Problem) {
        if (!chosenPointStr.empty())
            appendTag(out, 'G', chosenPointStr, "/G>");
    }
    if (!GraphStr.empty())
        appendTag(out, 'T', GraphStr, "/T>");
    // The callback gets 1 and may replace it with the drawings' offset; a D tag is written only
    // when it changed, since readMoveTail takes 1 as no drawings. const_cast is needed because the
    // callback takes a non-const move.
    if (OnRequest) {
        std::uint32_t offset = 1;
        OnRequest(const_cast<BasicStepNode*>(this), offset);
        if (offset != 1)
            appendTag(out, 'D', std::to_string(offset), "/D>");
    }
    if (NodeEnd != TNodeEndType::tneNone)
        appendTag(out, 'E', std::to_string(static_cast<int>(NodeEnd)), "/E>");
    if constexpr (V == Variant::Problem) {
        if (!xuanzeStr.empty())
            appendTag(out, 'P', xuanzeStr, "/P>");
    }
}

template <Variant V>
void BasicStepNode<V>::writeDisplay(std::string& out, bool allTags) const
{
    // Colour 0 marks the setup node, shown by a fixed label without point or tags.
    if (sColor == 0) {
        out += "基础信息";
        return;
    }
    out += sColor == 1 ? 'B' : 'W';
    writePoint(out, *this);
    // allTags adds C, G and T; E and P appear in both display forms.
    if (allTags && !Comment.empty())
        appendTag(out, 'C', Comment, "/C>");
    if constexpr (V == Variant::Problem) {
        if (allTags && !chosenPointStr.empty())
            appendTag(out, 'G', chosenPointStr, " /G>");
    }
    if (NodeEnd != TNodeEndType::tneNone)
        appendTag(out, 'E', std::to_string(static_cast<int>(NodeEnd)), "/E>");
    if (allTags && !GraphStr.empty())
        appendTag(out, 'T', GraphStr, "/T>");
    if constexpr (V == Variant::Problem) {
        if (!xuanzeStr.empty())
            appendTag(out, 'P', xuanzeStr, "/P>");
    }
    out += ';';
}

template <Variant V>
void BasicStepNode<V>::writeMoves(std::string& out, const BasicStepNode* first, bool wholeLine)
{
    using Node = BasicStepNode;
    // A move whose variation lines are being written, with the sibling line still to come (null
    // once the last line has started).
    struct Open {
        const Node* node;
        const Line* nextVariation;
    };
    std::vector<Open> open;
    const Node* node = first;
    // Example: move A, next B, one variation line C, D after A. A whole line gives "A<V
    // C;D;/V>;B;", while SGFStr on A stops at "A<V C;D;/V>". Inside a variation, open is
    // non-empty, so every move of the line is written.
    for (;;) {
        while (node) {
            node->writeHead(out);
            const auto* set = node->SubSteps();
            const Line* variation = set ? set->leftmost() : nullptr;
            if (variation) {
                open.push_back({node, variation->Right()});
                out += "<V ";
                node = variation->HeadNode();
                continue;
            }
            // Outside any variation a single-move write ends here, leaving no trailing ';'.
            if (open.empty() && !wholeLine)
                return;
            out += ';';
            node = node->nextNode();
        }
        if (open.empty())
            return;
        // The current line of the top set is finished: it is closed, then the set's next line is
        // opened if there is one.
        out += "/V>";
        Open& top = open.back();
        if (const Line* variation = top.nextVariation) {
            top.nextVariation = variation->Right();
            out += "<V ";
            node = variation->HeadNode();
            continue;
        }
        // Every line of the set is written; writing resumes after the move that owns the set.
        const Node* finished = top.node;
        open.pop_back();
        if (open.empty() && !wholeLine)
            return;
        out += ';';
        node = finished->nextNode();
    }
}

template <Variant V>
void BasicStepNode<V>::writeLine(std::string& out, const Line& line)
{
    writeMoves(out, line.HeadNode(), true);
}

template <Variant V>
std::string BasicStepNode<V>::SGFStr() const
{
    std::string out;
    writeMoves(out, this, false);
    return out;
}

template <Variant V>
std::string BasicStepNode<V>::SGFStr_EX() const
{
    std::string out;
    writeHead(out);
    return out;
}

template <Variant V>
std::string BasicStepNode<V>::GetCorStrWithColor() const
{
    std::string out;
    writeDisplay(out, true);
    return out;
}

template <Variant V>
std::string BasicStepNode<V>::GetCorStrWithColor_EX() const
{
    std::string out;
    writeDisplay(out, false);
    return out;
}

template <Variant V>
std::string BasicStepNode<V>::StepStrToTop() const
{
    return StepStrToTop(nullptr);
}

template <Variant V>
std::string BasicStepNode<V>::StepStrToTop(const BasicStepNode* StartP) const
{
    // The last move of each line part on the way up, from this move's own line to the root line.
    std::vector<const BasicStepNode*> partEnds;
    // Climbs from this move to the owner move of its line, and on up until a line has no owner.
    // Example: this = V2 on a line [V1, V2] owned by R2 of the root line [R1, R2, R3] gives V2,
    // then R2.
    for (const BasicStepNode* node = this; node; node = node->parent_ ? node->parent_->parent_ : nullptr)
        partEnds.push_back(node);
    std::string out;
    // From the root down, each part runs from its line's head to its end move, so the example
    // writes R1, R2, V1 and V2 but never R3.
    for (auto it = partEnds.rbegin(); it != partEnds.rend(); ++it) {
        const BasicStepNode* end = *it;
        // Only the first climbed part is this move's own, so at most one pair of braces is
        // written.
        const bool braces = end == this && StartP == this;
        if (braces)
            out += '{';
        const BasicStepNode* move = end->parent_ ? end->parent_->HeadNode() : end;
        for (; move; move = move->nextNode_) {
            move->writeDisplay(out, true);
            if (move == end)
                break;
        }
        if (braces)
            out += '}';
    }
    return out;
}

// Both variants are instantiated here, to match the extern declarations in the header.
template class BasicStepNode<Variant::Problem>;
template class BasicStepNode<Variant::Play>;
template bool disposeSubSteps<Variant::Problem>(std::unique_ptr<BasicSubSteps<Variant::Problem>>) noexcept;
template bool disposeSubSteps<Variant::Play>(std::unique_ptr<BasicSubSteps<Variant::Play>>) noexcept;

}  // namespace records
