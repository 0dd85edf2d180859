/*
 * Keeps the lines of one set in two structures: store_ owns them in any order, and the
 * left_/right_ chain gives their order from leftmost_ to rightmost_. currentSub_ points at one
 * line, and FCurrentTotalStep and box_ are refreshed from it after each add. Destruction first
 * moves the variation sets hanging under this set's moves onto a work list and disposes of them,
 * then drops the lines. Text is parsed by parseSet. It either reads a whole root (main text, then
 * "<M" and "<R" blocks) or reads one line and links it to the right of the current line.
 */
#include "records/TSubSteps.h"

#include "platform/core/MessageHook.h"
#include "records/MoveText.h"

namespace records {

template <Variant V>
BasicSubSteps<V>::BasicSubSteps(Node* parentNode) : parent_(parentNode)
{
}

template <Variant V>
BasicSubSteps<V>::~BasicSubSteps()
{
    // destroyLines detaches the sets hanging below the moves before the lines go, so their
    // destruction does not run through the lines' own destructors.
    destroyLines();
}

template <Variant V>
void BasicSubSteps<V>::detachSubSets(std::vector<std::unique_ptr<BasicSubSteps>>& work)
{
    // Only the sets directly under this set's moves are taken; deeper sets stay inside the sets
    // that were taken.
    for (auto& line : store_) {
        for (auto& node : line->nodes_) {
            if (node->subSteps_)
                work.push_back(std::move(node->subSteps_));
        }
    }
}

template <Variant V>
void BasicSubSteps<V>::destroyLines()
{
    // A failed disposal or an exception only sets complete to false, so the lines are still
    // unlinked and dropped below.
    bool complete = true;
    try {
        std::vector<std::unique_ptr<BasicSubSteps>> work;
        detachSubSets(work);
        for (auto& set : work)
            complete = disposeSubSteps(std::move(set)) && complete;
    } catch (...) {
        complete = false;
    }
    if (!complete)
        platform::showMessage("Error in Tsteps.destory");
    // Neighbour pointers are cleared before the lines are destroyed because each line's destructor
    // unlinks itself from its neighbours, and those neighbours may already be gone.
    for (auto& line : store_) {
        line->left_ = nullptr;
        line->right_ = nullptr;
    }
    // FCount is not touched here; Clear resets it before calling.
    store_.clear();
    currentSub_ = nullptr;
    leftmost_ = nullptr;
    rightmost_ = nullptr;
}

template <Variant V>
void BasicSubSteps<V>::setCurrentSub(Line* line)
{
    currentSub_ = line;
    // A null line gives a move count of 0.
    FCurrentTotalStep = line ? line->FCount : 0;
}

template <Variant V>
void BasicSubSteps<V>::makeCurrentAtHead(Line* line)
{
    setCurrentSub(line);
    // line must not be null.
    line->currentNode_ = line->HeadNode();
}

template <Variant V>
void BasicSubSteps<V>::refreshFrom(const Line& line)
{
    // merge only grows the box, so moves taken off a line never shrink the set's box.
    FCurrentTotalStep = line.FCount;
    box_.merge(line.box_);
}

template <Variant V>
typename BasicSubSteps<V>::Line* BasicSubSteps<V>::newLine(TListType kind)
{
    // Every line of a set branches after the same move, parent_, which is null for the root set.
    // The line is not linked yet; the caller must link it.
    auto owned = std::make_unique<Line>(this, parent_, kind);
    Line* line = owned.get();
    // The slot index lets takeFromStore find the owner without a search.
    line->storeIndex_ = store_.size();
    store_.push_back(std::move(owned));
    ++FCount;
    return line;
}

template <Variant V>
void BasicSubSteps<V>::linkAtRight(Line* line)
{
    // The first line of an empty chain is both its left end and its right end.
    if (!rightmost_) {
        leftmost_ = rightmost_ = line;
        return;
    }
    linkRightOf(rightmost_, line);
}

template <Variant V>
void BasicSubSteps<V>::linkRightOf(Line* anchor, Line* line)
{
    // A null anchor, as when parseSet runs with no current line, appends at the right end.
    if (!anchor) {
        linkAtRight(line);
        return;
    }
    line->left_ = anchor;
    line->right_ = anchor->right_;
    if (anchor->right_)
        anchor->right_->left_ = line;
    anchor->right_ = line;
    if (rightmost_ == anchor)
        rightmost_ = line;
}

template <Variant V>
void BasicSubSteps<V>::unlink(Line* line)
{
    if (line->left_)
        line->left_->right_ = line->right_;
    if (line->right_)
        line->right_->left_ = line->left_;
    // The ends of the chain move to the neighbour when line was an end.
    if (leftmost_ == line)
        leftmost_ = line->right_;
    if (rightmost_ == line)
        rightmost_ = line->left_;
    line->left_ = nullptr;
    line->right_ = nullptr;
}

template <Variant V>
std::unique_ptr<typename BasicSubSteps<V>::Line> BasicSubSteps<V>::takeFromStore(Line* line)
{
    // Removal swaps the last slot into the freed one. For example, with 4 lines, removing index 1
    // moves the line at index 3 to index 1 and updates its storeIndex_. Store order therefore says
    // nothing about line order.
    const std::size_t index = line->storeIndex_;
    std::unique_ptr<Line> owned = std::move(store_[index]);
    if (index + 1 != store_.size()) {
        store_[index] = std::move(store_.back());
        store_[index]->storeIndex_ = index;
    }
    store_.pop_back();
    return owned;
}

template <Variant V>
typename BasicSubSteps<V>::Line* BasicSubSteps<V>::AddItem()
{
    Line* line = newLine(TListType::tlMain);
    linkAtRight(line);
    setCurrentSub(line);
    return line;
}

template <Variant V>
void BasicSubSteps<V>::DeleteItem(Line* Item)
{
    // Null lines, lines of another set and lines whose slot no longer holds them are ignored, so
    // FCount is only decremented for a real member.
    if (!Item || Item->parentM_ != this || Item->storeIndex_ >= store_.size() || store_[Item->storeIndex_].get() != Item)
        return;
    --FCount;
    // When the only line is deleted, the current line becomes null and the move count 0.
    if (currentSub_ == Item)
        setCurrentSub(Item->left_ ? Item->left_ : Item->right_);
    unlink(Item);
    // The line is destroyed already unlinked, so its destructor has no neighbours to touch.
    takeFromStore(Item).reset();
}

template <Variant V>
void BasicSubSteps<V>::Clear()
{
    // The box and move count are reset even for an empty set. clearCount_ only changes when lines
    // were really destroyed.
    box_ = {};
    FCurrentTotalStep = 0;
    if (store_.empty())
        return;
    FCount = 0;
    destroyLines();
    ++clearCount_;
}

template <Variant V>
void BasicSubSteps<V>::GotoTopest()
{
    Line* line = currentSub_;
    if (!line)
        return;
    // line->parent_ is the move this line branches after, and that move's parent_ is the line
    // holding it. The loop climbs until it reaches a line whose parent_ is null, which is a root
    // line.
    while (line->parent_ && line->parent_->parent_) {
        Line* holder = line->parent_->parent_;
        holder->parentM_->setCurrentSub(holder);
        holder->currentNode_ = holder->HeadNode();
        line = holder;
    }
    line->currentNode_ = line->HeadNode();
    line->parentM_->FCurrentTotalStep = line->FCount;
}

template <Variant V>
bool BasicSubSteps<V>::switchToKind(TListType kind)
{
    GotoTopest();
    if (!currentSub_)
        return false;
    if (currentSub_->selfType == kind)
        return true;
    // The right side is searched before the left. For example, with lines Main, Ref1, Ref2 and
    // Ref2 current, asking for tlMain finds nothing to the right, then Ref1, then Main.
    for (Line* side : {currentSub_->right_, currentSub_->left_}) {
        const bool rightwards = side == currentSub_->right_;
        for (Line* line = side; line; line = rightwards ? line->right_ : line->left_) {
            if (line->selfType == kind) {
                setCurrentSub(line);
                line->currentNode_ = line->HeadNode();
                return true;
            }
        }
    }
    return false;
}

template <Variant V>
bool BasicSubSteps<V>::SwitchToMain()
{
    return switchToKind(TListType::tlMain);
}

template <Variant V>
bool BasicSubSteps<V>::SwitchToMainSolve()
{
    return switchToKind(TListType::tlMainSolve);
}

template <Variant V>
bool BasicSubSteps<V>::SwitchToRef()
{
    return switchToKind(TListType::tlRef);
}

template <Variant V>
bool BasicSubSteps<V>::switchToNeighbourRef(bool rightwards)
{
    GotoTopest();
    if (!currentSub_)
        return false;
    // When the current line is not a reference line, nothing moves and the call still returns
    // true.
    if (currentSub_->selfType != TListType::tlRef)
        return true;
    for (Line* line = rightwards ? currentSub_->right_ : currentSub_->left_; line;
         line = rightwards ? line->right_ : line->left_) {
        if (line->selfType == TListType::tlRef) {
            makeCurrentAtHead(line);
            return true;
        }
    }
    return false;
}

template <Variant V>
bool BasicSubSteps<V>::SwitchToNextRef()
{
    return switchToNeighbourRef(true);
}

template <Variant V>
bool BasicSubSteps<V>::SwitchToPreRef()
{
    return switchToNeighbourRef(false);
}

template <Variant V>
bool BasicSubSteps<V>::SwitchToRefNum(std::int32_t inNum)
{
    // Reference lines are counted from 1 to the right of the main line, so inNum 2 picks the
    // second one. inNum 0 or below never matches.
    if (!SwitchToMain())
        return false;
    std::int32_t seen = 0;
    for (Line* line = currentSub_->right_; line; line = line->right_) {
        if (line->selfType == TListType::tlRef && ++seen == inNum) {
            makeCurrentAtHead(line);
            return true;
        }
    }
    return false;
}

template <Variant V>
std::int32_t BasicSubSteps<V>::GetRefNum()
{
    // SwitchToMain also makes the main line current. Without a main line, counting starts at the
    // right neighbour of the leftmost line.
    Line* start = SwitchToMain() ? currentSub_ : leftmost_;
    if (!start)
        return 0;
    std::int32_t count = 0;
    for (Line* line = start->right_; line; line = line->right_) {
        if (line->selfType == TListType::tlRef)
            ++count;
    }
    return count;
}

template <Variant V>
bool BasicSubSteps<V>::DeleteRefNum(std::int32_t inNum)
{
    // DeleteItem moves the current line to the deleted line's left neighbour, and SwitchToMain
    // then lands on the main line.
    if (SwitchToRefNum(inNum)) {
        DeleteItem(currentSub_);
        SwitchToMain();
    }
    return false;
}

template <Variant V>
std::string BasicSubSteps<V>::GetMainFirstStep() const
{
    if (!currentSub_)
        return {};
    const Line* root = currentSub_;
    // The root line is found through the parent chain without changing any current line or move.
    while (root->parent_ && root->parent_->parent_)
        root = root->parent_->parent_;
    while (root->left_)
        root = root->left_;
    for (const Line* line = root; line; line = line->right_) {
        if (line->selfType == TListType::tlMain) {
            const Node* head = line->HeadNode();
            return head ? head->SGFStr_EX() + ";" : std::string();
        }
    }
    return {};
}

template <Variant V>
typename BasicSubSteps<V>::Node* BasicSubSteps<V>::AddStep(int inx, int iny, int mColor)
{
    // A line is only created for an empty set. A set that has lines but no current line adds
    // nothing.
    if (FCount == 0)
        AddItem();
    if (!currentSub_)
        return nullptr;
    Node* node = currentSub_->AddStep(inx, iny, mColor);
    refreshFrom(*currentSub_);
    return node;
}

template <Variant V>
typename BasicSubSteps<V>::Node* BasicSubSteps<V>::AddStep(int inx, int iny, int mColor, Node* CNode)
{
    // The box of the root set is only enlarged for board rows, up to rows::kLastBoard.
    if (!CNode) {
        Node* node = AddStep(inx, iny, mColor);
        if (iny <= rows::kLastBoard)
            box_.enlarge(inx, iny);
        return node;
    }
    // The cursor form also starts a first line only when the set is empty.
    if (!currentSub_)
        return FCount == 0 ? AddStep(inx, iny, mColor) : nullptr;
    Node* node = currentSub_->AddStep(inx, iny, mColor, CNode);
    refreshFrom(*currentSub_);
    return node;
}

template <Variant V>
typename BasicSubSteps<V>::Node* BasicSubSteps<V>::AddToLast(std::string_view inStr)
{
    if (FCount == 0)
        AddItem();
    if (!currentSub_)
        return nullptr;
    Node* node = currentSub_->AddToLast(inStr);
    refreshFrom(*currentSub_);
    return node;
}

template <Variant V>
std::string BasicSubSteps<V>::SGFStr() const
{
    std::string out;
    for (const Line* line = leftmost_; line; line = line->right_) {
        // A set with a parent move is a variation set: each line is wrapped in "<V ... /V>" with
        // no line break between lines.
        if (parent_) {
            out += "<V ";
            Node::writeLine(out, *line);
            out += "/V>";
            continue;
        }
        switch (line->selfType) {
        case TListType::tlMain:
            Node::writeLine(out, *line);
            break;
        case TListType::tlMainSolve:
            out += "<M ";
            Node::writeLine(out, *line);
            out += "/M>";
            break;
        default:
            out += "<R ";
            Node::writeLine(out, *line);
            out += "/R>";
            break;
        }
        out += "\r\n";
    }
    return out;
}

template <Variant V>
typename BasicSubSteps<V>::Node* BasicSubSteps<V>::AddStep(std::string_view inStep,
                                                            std::span<const std::uint8_t> DrawingDataBuffer)
{
    MoveTextScanner scanner(inStep);
    return parseSet(scanner, 0, inStep.size(), DrawingDataBuffer, 0);
}

template <Variant V>
typename BasicSubSteps<V>::Node* BasicSubSteps<V>::parseSet(MoveTextScanner& scanner, std::size_t begin,
                                                             std::size_t end, std::span<const std::uint8_t> drawingData,
                                                             int depth)
{
    const std::string_view text = scanner.text();
    // After trimming, begin and end are turned back into offsets in the scanner's whole text. For
    // example, "  B[DQ];" read from 0 gives begin 2.
    const std::string_view all = trimText(text.substr(begin, end - begin));
    if (all.empty())
        return nullptr;
    begin = static_cast<std::size_t>(all.data() - text.data());
    end = begin + all.size();
    if (depth == 0) {
        // Root markup: "<M" (or, for roots written without a main solution, "<R") outside every block.
        const std::size_t markup = scanner.findRootMarkup(begin, end);
        if (markup != std::string_view::npos)
            return parseRootMarkup(scanner, begin, end, markup, drawingData);
    }
    // Plain text becomes a new line right of the current line (or at the right end when there is
    // none) and is made current before it is parsed.
    Line* line = newLine(TListType::tlMain);
    linkRightOf(currentSub_, line);
    setCurrentSub(line);
    Node* last = line->parseLine(scanner, begin, end, drawingData, depth);
    refreshFrom(*line);
    return last;
}

template <Variant V>
typename BasicSubSteps<V>::Node* BasicSubSteps<V>::parseRootMarkup(MoveTextScanner& scanner, std::size_t begin,
                                                                    std::size_t end, std::size_t markupAt,
                                                                    std::span<const std::uint8_t> drawingData)
{
    // Reading a root replaces every line of the set. Clear bumps clearCount_ when there were
    // lines. The main line is the text before the markup.
    Clear();
    Line* main = newLine(TListType::tlMain);
    linkAtRight(main);
    setCurrentSub(main);
    Node* last = main->parseLine(scanner, begin, markupAt, drawingData, 0);
    refreshFrom(*main);

    Line* previous = main;
    // Block lines are linked in text order to the right of the previous one but are never made
    // current, so FCurrentTotalStep keeps the main line's count.
    const auto readLine = [&](TListType kind, std::size_t from, std::size_t close) {
        Line* line = newLine(kind);
        linkRightOf(previous, line);
        line->parseLine(scanner, from, close, drawingData, 0);
        box_.merge(line->box_);
        previous = line;
    };
    std::size_t pos = markupAt;
    // pos += 2 skips "<M", and close + 3 skips the three characters of "/M>". An unclosed M block
    // leaves pos at the markup.
    if (scanner.text()[pos + 1] == 'M') {
        pos += 2;
        const std::size_t close = scanner.containerClose(pos, 'M', end);
        if (close != std::string_view::npos) {
            readLine(TListType::tlMainSolve, pos, close);
            pos = close + 3;
        }
    }
    for (;;) {
        // Reference blocks are read until no opening is found or one is left unclosed.
        const std::size_t open = scanner.findTopLevel('R', pos, end);
        if (open == std::string_view::npos)
            break;
        pos = open + 2;
        const std::size_t close = scanner.containerClose(pos, 'R', end);
        if (close == std::string_view::npos)
            break;
        readLine(TListType::tlRef, pos, close);
        pos = close + 3;
    }
    // Returns the main line's last move, not that of any block.
    return last;
}

// These instantiations back the extern template declarations in the header.
template class BasicSubSteps<Variant::Problem>;
template class BasicSubSteps<Variant::Play>;

}  // namespace records
