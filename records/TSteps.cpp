/*
 * Implements a line of moves: it owns its move nodes and keeps their count, the current move and a
 * bounding box of the board points used, and it parses saved move text back into moves and
 * variations. AddStep descends from a line through each current move's current variation line to
 * the place of the new move, then refreshes the sets it passed, innermost first. Parsing runs from
 * parseLine through readMoveTail for each move, and into BasicSubSteps::parseSet for each '<V'
 * block, with depth checked against kMaxVariationDepth. The box of every parsed set is merged into
 * its line's box, and BoundingBox uses -1 for a side not yet set.
 */
#include "records/TSteps.h"

#include <algorithm>

#include "platform/core/MessageHook.h"
#include "records/DrawingData.h"
#include "records/MoveText.h"
#include "records/TSubSteps.h"

namespace records {

// The first point sets all four sides; e.g. an empty box enlarged by (3, 5) becomes left = right =
// 3, top = bottom = 5.
void BoundingBox::enlarge(std::int32_t column, std::int32_t row)
{
    if (left == -1 || column < left)
        left = column;
    if (top == -1 || row < top)
        top = row;
    if (right == -1 || column > right)
        right = column;
    if (bottom == -1 || row > bottom)
        bottom = row;
}

void BoundingBox::enlargeByShape(std::string_view shape)
{
    // Column and row letters sit at offsets 1 and 2 of each 3-character entry; a text whose length
    // is not a multiple of 3 adds no point at all.
    while (!shape.empty() && shape.size() % 3 == 0) {
        enlarge(CorStrToNum(shape[1]), CorStrToNum(shape[2]));
        shape.remove_prefix(3);
    }
}

void BoundingBox::merge(const BoundingBox& other)
{
    // Unset sides of other are ignored, so merging an empty box changes nothing.
    if (other.left != -1 && (left == -1 || other.left < left))
        left = other.left;
    if (other.top != -1 && (top == -1 || other.top < top))
        top = other.top;
    if (other.right != -1 && (right == -1 || other.right > right))
        right = other.right;
    if (other.bottom != -1 && (bottom == -1 || other.bottom > bottom))
        bottom = other.bottom;
}

namespace {

constexpr std::size_t npos = std::string_view::npos;

// Reads only the one character after Z, e.g. "B[Z4]" gives 4; a shorter move passes parseDecimal
// an empty text.
int handicapStones(std::string_view move)
{
    const char digit = move.size() > 3 ? move[3] : '\0';
    return parseDecimal(std::string_view(&digit, digit == '\0' ? 0 : 1));
}

struct MovePoint {
    int x = 0;
    int y = 0;
    bool valid = false;
};

// The point of a move item from its third character on: a pass, a handicap placement or a board point.
// A board point needs two coordinate letters; anything else is malformed.
MovePoint readMovePoint(std::string_view move)
{
    // The third character follows the colour letter and '[' ("B[dd]" gives d); W or w there marks
    // a pass, which writePoint writes as [WW].
    const char third = move.size() > 2 ? move[2] : '\0';
    if (third == 'W' || third == 'w')
        return {0, rows::kPass, true};
    if (third == 'Z' || third == 'z')
        return {handicapStones(move), rows::kHandicap, true};
    const int x = CorStrToNum(third);
    const int y = CorStrToNum(move.size() > 3 ? move[3] : '\0');
    // A board point is valid only when CorStrToNum gives non-zero for both letters.
    return {x, y, x != 0 && y != 0};
}

}  // namespace

template <Variant V>
BasicSteps<V>::BasicSteps(Set* parentM, Node* parentNode, TListType kind)
    : selfType(kind), parent_(parentNode), parentM_(parentM)
{
}

template <Variant V>
BasicSteps<V>::~BasicSteps()
{
    // A failure in Clear is only reported, because an exception leaving a destructor would end the
    // program; the sibling relinking below still runs.
    try {
        Clear();
    } catch (...) {
        platform::showMessage("Error in Tsteps.destory");
    }
    // Siblings are relinked only while they still point back, as for moves.
    if (left_ && left_->right_ == this)
        left_->right_ = right_;
    if (right_ && right_->left_ == this)
        right_->left_ = left_;
}

template <Variant V>
void BasicSteps<V>::Clear()
{
    box_ = {};
    FCount = 0;
    currentNode_ = nullptr;
    // Variations are disposed first and both links nulled, so the move destructors run by
    // nodes_.clear() neither touch destroyed neighbours nor dispose anything a second time.
    for (auto& node : nodes_) {
        if (node->subSteps_ && !disposeSubSteps(std::move(node->subSteps_)))
            platform::showMessage("Error in Tsteps.destory");
        node->preNode_ = nullptr;
        node->nextNode_ = nullptr;
    }
    nodes_.clear();
}

template <Variant V>
void BasicSteps<V>::removeLast()
{
    // nodes_ must not be empty. currentNode_ steps back before the move dies; the move's
    // destructor, run when last leaves scope, relinks the previous move past it.
    std::unique_ptr<Node> last = std::move(nodes_.back());
    nodes_.pop_back();
    --FCount;
    if (currentNode_ == last.get())
        currentNode_ = last->preNode_;
}

template <Variant V>
void BasicSteps<V>::enlarge(int inx, int iny)
{
    // Pass and handicap rows, above rows::kLastBoard, never grow the box.
    if (iny <= rows::kLastBoard)
        box_.enlarge(inx, iny);
}

template <Variant V>
typename BasicSteps<V>::Node* BasicSteps<V>::appendAfterLast(int inx, int iny, int mColor)
{
    // Links and step number follow LastNode, e.g. after a move numbered 3 the new one is 4;
    // setting currentNode_ is left to the caller.
    auto owned = std::make_unique<Node>(inx, iny, mColor);
    Node* node = owned.get();
    node->parent_ = this;
    if (Node* last = LastNode()) {
        last->nextNode_ = node;
        node->preNode_ = last;
        node->FStepCount = last->FStepCount + 1;
    } else {
        node->FStepCount = 1;
    }
    nodes_.push_back(std::move(owned));
    ++FCount;
    return node;
}

template <Variant V>
typename BasicSteps<V>::Node* BasicSteps<V>::AddStep(int inx, int iny, int mColor)
{
    // Sets passed on the way down refresh their count and box once the move is in, innermost first.
    std::vector<Set*> passed;
    Node* added = nullptr;
    for (BasicSteps* line = this;;) {
        line->enlarge(inx, iny);
        if (line->nodes_.empty()) {
            added = line->appendAfterLast(inx, iny, mColor);
            line->currentNode_ = added;
            break;
        }
        Node* current = line->currentNode_;
        if (!current)
            break;
        if (!current->nextNode_) {
            added = line->appendAfterLast(inx, iny, mColor);
            line->currentNode_ = added;
            break;
        }
        Set& set = current->ensureSubSteps();
        if (set.FCount == 0)
            set.AddItem();
        if (!set.currentSub_)
            break;
        passed.push_back(&set);
        line = set.currentSub_;
    }
    // Each set is refreshed from its current line after the move is in, inner sets before outer
    // ones.
    for (auto it = passed.rbegin(); it != passed.rend(); ++it)
        (*it)->refreshFrom(*(*it)->currentSub_);
    return added;
}

template <Variant V>
typename BasicSteps<V>::Node* BasicSteps<V>::AddStep(int inx, int iny, int mColor, Node* CNode)
{
    if (!CNode)
        return AddStep(inx, iny, mColor);
    std::vector<Set*> passed;
    Node* added = nullptr;
    for (BasicSteps* line = this;;) {
        line->enlarge(inx, iny);
        Node* current = line->currentNode_;
        // At the target, a move with a successor always gets a new variation line for the added
        // move; a last move simply gets the move appended and made current.
        if (current == CNode) {
            if (current->nextNode_) {
                Set& set = current->ensureSubSteps();
                set.AddItem();
                added = set.AddStep(inx, iny, mColor);
            } else {
                added = line->appendAfterLast(inx, iny, mColor);
                line->currentNode_ = added;
            }
            break;
        }
        // Only existing variation sets are followed; if the target is not on the path of current
        // moves, nothing is added.
        if (!current || !current->subSteps_)
            break;
        Set* set = current->subSteps_.get();
        passed.push_back(set);
        // A set with no current line takes the move only when it has no lines at all, and the move
        // then opens its first line.
        if (!set->currentSub_) {
            if (set->FCount == 0)
                added = set->AddItem()->AddStep(inx, iny, mColor);
            break;
        }
        line = set->currentSub_;
    }
    // Only sets that have a current line are refreshed.
    for (auto it = passed.rbegin(); it != passed.rend(); ++it) {
        if ((*it)->currentSub_)
            (*it)->refreshFrom(*(*it)->currentSub_);
    }
    return added;
}

template <Variant V>
typename BasicSteps<V>::Node* BasicSteps<V>::AddToLast(std::string_view inStr)
{
    const std::string_view item = trimText(inStr);
    // Expects B or W followed by '[', e.g. "W[pd]"; colour 1 is black and 2 white.
    if (item.size() < 2 || (item[0] != 'B' && item[0] != 'W') || item[1] != '[')
        return nullptr;
    const int color = item[0] == 'B' ? 1 : 2;
    const MovePoint point = readMovePoint(item);
    if (!point.valid)
        return nullptr;
    // An empty line goes through AddStep so the move also becomes current; otherwise the move is
    // appended after the last move, whatever the current one is, and currentNode_ stays put.
    if (nodes_.empty())
        return AddStep(point.x, point.y, color);
    enlarge(point.x, point.y);
    return appendAfterLast(point.x, point.y, color);
}

template <Variant V>
typename BasicSteps<V>::Node* BasicSteps<V>::getCurrentStepNode(std::int32_t inCount) const
{
    // Counts from 1 at the head; 0, a negative count or one past the end gives null, e.g. 3 gives
    // the head's next's next.
    if (inCount <= 0)
        return nullptr;
    Node* node = HeadNode();
    for (std::int32_t i = 1; node && i < inCount; ++i)
        node = node->nextNode_;
    return node;
}

template <Variant V>
std::string BasicSteps<V>::SGFStr() const
{
    std::string out;
    Node::writeLine(out, *this);
    return out;
}

template <Variant V>
void BasicSteps<V>::filterOfTheShapeStr(std::string_view inStr)
{
    box_.enlargeByShape(inStr);
}

template <Variant V>
typename BasicSteps<V>::Node* BasicSteps<V>::AddStep(std::string_view inStep,
                                                      std::span<const std::uint8_t> DrawingDataBuffer)
{
    // The whole text is parsed as one line at variation depth 0, from this line's current
    // position; the last move added is returned, or null.
    MoveTextScanner scanner(inStep);
    return parseLine(scanner, 0, inStep.size(), DrawingDataBuffer, 0);
}

template <Variant V>
typename BasicSteps<V>::Node* BasicSteps<V>::AddStep(std::string_view, std::span<const std::uint8_t>, Node*)
{
    return nullptr;
}

template <Variant V>
bool BasicSteps<V>::readMoveTail(Node& node, MoveTextScanner& scanner, std::size_t begin, std::size_t end,
                                 std::span<const std::uint8_t> drawingData, int depth)
{
    // Offsets stay relative to the whole scanned text, so that scanner lookups such as closingOf
    // use the same positions; begin and end move to the trimmed tail.
    const std::string_view text = scanner.text();
    const std::string_view tail = trimText(text.substr(begin, end - begin));
    begin = static_cast<std::size_t>(tail.data() - text.data());
    end = begin + tail.size();
    // The tail normally starts at the ']' closing the point, or with added stones such as
    // "BaaWbb]"; a tail without ']' stops the line.
    const std::size_t bracket = tail.find(']');
    if (tail.empty() || bracket == npos)
        return false;
    std::size_t pos = begin;
    // Added stones are taken up to ']' and grow the box; any other first character leaves pos at
    // the tail start, and the tag search begins there.
    if (tail[0] == 'B' || tail[0] == 'W') {
        node.ShapeStr = std::string(tail.substr(0, bracket));
        filterOfTheShapeStr(node.ShapeStr);
        pos = begin + bracket + 1;
    } else if (tail[0] == ']') {
        pos = begin + 1;
    }

    for (;;) {
        // Only a '<' before end is taken, so a later move's tags are never read here; a '<' in the
        // last position ends the move.
        const std::size_t open = text.substr(0, end).find('<', pos);
        if (open == npos || open + 1 >= end)
            return true;
        pos = open + 1;
        const char letter = text[pos];
        // G and P are read only by the problem variant; in the play variant they reach the
        // skipping branch below.
        const bool problemTag = letter == 'G' || letter == 'P';
        if (letter == 'C') {
            const std::size_t close = scanner.closingOf('C', pos, end);
            if (close == npos)
                return false;
            std::string_view value = text.substr(pos + 1, close - pos - 1);
            // The writer puts one blank after the tag letter; it is not part of the comment.
            if (!value.empty() && value.front() == ' ')
                value.remove_prefix(1);
            node.Comment = std::string(value);
            // close + 3 steps over the three-character closing such as "/C>".
            pos = close + 3;
        } else if (letter == 'E' || letter == 'T' || letter == 'D' || (problemTag && V == Variant::Problem)) {
            const std::size_t close = scanner.closingOf(letter, pos, end);
            if (close == npos)
                return false;
            const std::string_view value = trimText(text.substr(pos + 1, close - pos - 1));
            // E values outside 0..3 are ignored and leave NodeEnd as it was.
            if (letter == 'E') {
                const std::int32_t endType = parseDecimal(value);
                if (endType >= 0 && endType <= 3)
                    node.NodeEnd = static_cast<TNodeEndType>(endType);
            } else if (letter == 'T') {
                node.GraphStr = std::string(value);
            } else if (letter == 'P') {
                node.xuanzeStr = std::string(value);
            } else if (letter == 'G') {
                node.chosenPointStr = std::string(value);
            } else {
                // An offset of 1 means no drawings; any other offset is kept only when
                // readDrawingBlock loads a block there, otherwise DrawThingsURI is left as it was.
                const auto offset = static_cast<std::uint32_t>(parseDecimal(value));
                if (offset == 1)
                    node.DrawThingsURI = 1;
                else if (readDrawingBlock(drawingData, offset, node.DrawingData))
                    node.DrawThingsURI = offset;
            }
            pos = close + 3;
        } else if (letter == 'V') {
            // The block runs to the matching closing found by containerClose; beyond
            // kMaxVariationDepth the move text stops being parsed. The set is parsed one level
            // deeper, and its box is merged into this line's.
            const std::size_t close = scanner.containerClose(pos + 1, 'V', end);
            if (close == npos || depth + 1 > kMaxVariationDepth)
                return false;
            auto& set = node.ensureSubSteps();
            set.parseSet(scanner, pos + 1, close, drawingData, depth + 1);
            box_.merge(set.box_);
            pos = close + 3;
        } else if (letter >= 'A' && letter <= 'Z') {
            // A tag this variant does not read: skipped through its closing when it has one.
            const std::size_t close = scanner.closingOf(letter, pos, end);
            // Without a closing, the search resumes just after '<', as it also does for a
            // non-letter after '<'.
            if (close != npos)
                pos = close + 3;
        }
    }
}

template <Variant V>
typename BasicSteps<V>::Node* BasicSteps<V>::parseLine(MoveTextScanner& scanner, std::size_t begin, std::size_t end,
                                                        std::span<const std::uint8_t> drawingData, int depth)
{
    const std::string_view text = scanner.text();
    // Blanks around the text are dropped; cursor and end then become absolute offsets into the
    // scanned text.
    const std::string_view all = trimText(text.substr(begin, end - begin));
    if (all.empty())
        return nullptr;
    std::size_t cursor = static_cast<std::size_t>(all.data() - text.data());
    end = cursor + all.size();
    Node* last = nullptr;
    for (;;) {
        // Parsing stops at the first token that is empty or does not start with a colour letter.
        const std::string_view move = trimText(scanner.nextStepToken(cursor, end));
        if (move.empty() || (move[0] != 'B' && move[0] != 'W'))
            break;
        const MovePoint point = readMovePoint(move);
        // A move on no point is left out with its tags; the moves and variations after it are kept,
        // so the line reads back the same once saved.
        if (!point.valid)
            continue;
        // Each move is added at the current position and becomes current, so the moves chain one
        // after another; a failed add ends the line.
        Node* node = AddStep(point.x, point.y, move[0] == 'B' ? 1 : 2);
        if (!node)
            break;
        last = node;
        const auto moveBegin = static_cast<std::size_t>(move.data() - text.data());
        // The tail starts after the colour, '[' and two point letters (4 characters), or at the
        // token's end for shorter tokens; a malformed tail ends the line but keeps the moves
        // already added.
        if (!readMoveTail(*node, scanner, moveBegin + std::min<std::size_t>(4, move.size()), moveBegin + move.size(),
                          drawingData, depth))
            break;
    }
    return last;
}

// Both variants are instantiated here.
template class BasicSteps<Variant::Problem>;
template class BasicSteps<Variant::Play>;

}  // namespace records
