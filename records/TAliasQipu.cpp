/*
 * Implements the record class for both variants. It owns the root set of lines and the setup node.
 * It keeps CurrentStep, a raw pointer into that tree, in step with each line's currentNode_ and
 * the root set's current line. Switch and navigation calls go to the root set or a line, then take
 * the cursor from the current root line's current move. Moves added here are hooked, so their
 * drawing requests append to DrawingDataStream. Edits of "the current node" go to the setup node
 * while on the setup position or without a cursor, else to the cursor.
 */
#include "records/TAliasQipu.h"

#include <algorithm>
#include <iterator>

#include "platform/core/MessageHook.h"
#include "records/Coordinates.h"
#include "records/DrawingData.h"
#include "records/MoveText.h"

namespace records {

// The setup node comes from newInitStep, so its drawing requests are handled like a move's.
template <Variant V>
BasicAliasQipu<V>::BasicAliasQipu() : content_(std::make_unique<Set>(nullptr)), initStep_(newInitStep())
{
}

template <Variant V>
BasicAliasQipu<V>::~BasicAliasQipu()
{
    // The cursor is dropped first because it points into the tree that content_ owns; an exception
    // from the teardown becomes a message instead of leaving the destructor.
    try {
        CurrentStep = nullptr;
        content_.reset();
        initStep_.reset();
    } catch (...) {
        platform::showMessage("Error in Taliasqipu.destory");
    }
}

template <Variant V>
std::unique_ptr<typename BasicAliasQipu<V>::Node> BasicAliasQipu<V>::newInitStep()
{
    auto node = std::make_unique<Node>(0, 0, 0);
    hookNode(*node);
    return node;
}

template <Variant V>
BoundingBox BasicAliasQipu<V>::stonesBox() const
{
    BoundingBox box = content_->box();
    box.enlargeByShape(initStep_->ShapeStr);
    return box;
}

template <Variant V>
void BasicAliasQipu<V>::hookNode(Node& node)
{
    // The handler holds this record's pointer, so a hooked move's requests always write to this
    // record's DrawingDataStream.
    node.OnRequest = [this](void* sender, std::uint32_t& offs) { RequestDrawingDataOffset(sender, offs); };
}

template <Variant V>
void BasicAliasQipu<V>::RequestDrawingDataOffset(void* Sender, std::uint32_t& offs)
{
    // 1 is the answer only when there is no sender; any node goes through appendDrawingBlock, even
    // one without drawings, since all_of is true on an empty vector.
    offs = 1;
    if (!Sender)
        return;
    const auto* node = static_cast<const Node*>(Sender);
    const std::vector<TDrawPoint>& drawings = node->DrawingData;
    const auto hasPoints = [](const TDrawPoint& drawing) { return !drawing.Data.empty(); };
    // When every drawing has points, the node's own vector is passed and nothing is copied.
    if (std::all_of(drawings.begin(), drawings.end(), hasPoints)) {
        offs = appendDrawingBlock(drawings, DrawingDataStream);
        return;
    }
    // A drawing without points (a tool chosen, nothing drawn yet) is not stored.
    std::vector<TDrawPoint> drawn;
    // For drawings [a line with 3 points, a free drawing with none], only the line is copied and
    // stored.
    std::copy_if(drawings.begin(), drawings.end(), std::back_inserter(drawn), hasPoints);
    offs = appendDrawingBlock(drawn, DrawingDataStream);
}

template <Variant V>
void BasicAliasQipu<V>::ClearAll()
{
    for (std::string* header : {&MatchTime, &WPlayer, &BPlayer, &MatchLocation, &MatchName, &CommentBy, &CopyRight,
                                &MatchResult})
        header->clear();
    MainVersion = 0;
    MinorVersion = 0;
    // The cursor is cleared before the setup node and root set are replaced, so it never points
    // into a destroyed tree.
    CurrentStep = nullptr;
    initStep_ = newInitStep();
    isOnInit = true;
    content_ = std::make_unique<Set>(nullptr);
}

template <Variant V>
typename BasicAliasQipu<V>::Node* BasicAliasQipu<V>::ParseContent(std::string_view text)
{
    // The root set counts its clears. A change during the parse means the root lines were replaced
    // and the cursor may point at a destroyed move, so it is dropped even when the parse throws.
    const std::uint64_t clearsBefore = content_->clearCount();
    const auto dropStaleCursor = [&] {
        if (content_->clearCount() != clearsBefore)
            CurrentStep = nullptr;
    };
    try {
        Node* last = content_->AddStep(text, DrawingDataStream);
        dropStaleCursor();
        return last;
    } catch (...) {
        dropStaleCursor();
        throw;
    }
}

template <Variant V>
void BasicAliasQipu<V>::ClearContent()
{
    // Cleared before Clear so the cursor never points at a destroyed move.
    CurrentStep = nullptr;
    content_->Clear();
}

template <Variant V>
void BasicAliasQipu<V>::createRootLine(TListType kind)
{
    // The new line starts with the main line's first move, given as text, when there is one; the
    // root set is then refreshed from the line.
    const std::string first = content_->GetMainFirstStep();
    Line* line = content_->AddItem();
    line->selfType = kind;
    if (!first.empty()) {
        line->AddStep(first, DrawingDataStream);
        content_->refreshFrom(*line);
    }
    CurrentStep = line->CurrentNode();
}

template <Variant V>
void BasicAliasQipu<V>::CreateMainSolve()
{
    createRootLine(TListType::tlMainSolve);
}

template <Variant V>
void BasicAliasQipu<V>::CreateRef()
{
    createRootLine(TListType::tlRef);
}

template <Variant V>
void BasicAliasQipu<V>::cursorToCurrentRootMove()
{
    // Without a current root line the cursor keeps its value.
    if (Line* line = content_->CurrentSub())
        CurrentStep = line->CurrentNode();
}

template <Variant V>
bool BasicAliasQipu<V>::SwitchToMain()
{
    return withCursorOnRootLine(content_->SwitchToMain());
}

template <Variant V>
bool BasicAliasQipu<V>::SwitchToMainSolve()
{
    return withCursorOnRootLine(content_->SwitchToMainSolve());
}

template <Variant V>
bool BasicAliasQipu<V>::SwitchToRef()
{
    return withCursorOnRootLine(content_->SwitchToRef());
}

template <Variant V>
bool BasicAliasQipu<V>::SwitchToRefNum(std::int32_t inNum)
{
    return withCursorOnRootLine(content_->SwitchToRefNum(inNum));
}

template <Variant V>
bool BasicAliasQipu<V>::SwitchToNextRef()
{
    return withCursorOnRootLine(content_->SwitchToNextRef());
}

template <Variant V>
bool BasicAliasQipu<V>::SwitchToPreRef()
{
    return withCursorOnRootLine(content_->SwitchToPreRef());
}

template <Variant V>
std::int32_t BasicAliasQipu<V>::GetRefNum()
{
    return withCursorOnRootLine(content_->GetRefNum());
}

template <Variant V>
bool BasicAliasQipu<V>::DeleteRefNum(std::int32_t inNum)
{
    // The deleted line may hold the cursor: it moves to the main line, which is current afterwards.
    return withCursorOnRootLine(content_->DeleteRefNum(inNum));
}

template <Variant V>
bool BasicAliasQipu<V>::contains(const Node* node) const
{
    // Climbs from a move to its line, then to the move that line branches from, until it reaches a
    // root line (one with no parent move). The move belongs here only if that root line's set is
    // content_; a move with no line gives false.
    while (node) {
        const Line* line = node->parent();
        if (!line)
            return false;
        if (!line->parent())
            return line->parentM() == content_.get();
        node = line->parent();
    }
    return false;
}

template <Variant V>
void BasicAliasQipu<V>::SetCurrentStep(Node* inStep)
{
    // Null clears the cursor without a check; a move of another record is ignored and the cursor
    // is unchanged.
    if (!inStep) {
        CurrentStep = nullptr;
        return;
    }
    if (!contains(inStep))
        return;
    CurrentStep = inStep;
    // From the move up to the root, each line becomes its set's current line and gets the move, or
    // its branching move, as current move, so the root set's navigation follows this path.
    for (Node* move = inStep; move;) {
        Line* line = move->parent();
        line->parentM()->setCurrentSub(line);
        line->currentNode_ = move;
        move = line->parent();
    }
}

template <Variant V>
void BasicAliasQipu<V>::GotoStep(std::int32_t index)
{
    Node* cursor = CurrentStep;
    // Without a cursor no code does anything, not even -1.
    if (!cursor)
        return;
    Line* line = cursor->parent();
    Node* target = cursor;
    switch (index) {
    case -1:
        // Top goes through the root set and returns without touching isOnInit or the target below.
        content_->GotoTopest();
        cursorToCurrentRootMove();
        return;
    case -2:
        // Back takes the previous move, else the move the variation branches from; on a root
        // line's first move the cursor stays.
        if (cursor->preNode())
            target = cursor->preNode();
        else if (line && line->parent())
            target = line->parent();
        isOnInit = false;
        break;
    case -3:
        if (cursor->nextNode())
            target = cursor->nextNode();
        isOnInit = false;
        break;
    case -4:
        if (line)
            target = line->HeadNode();
        isOnInit = false;
        break;
    case -5:
        while (target->nextNode())
            target = target->nextNode();
        isOnInit = false;
        break;
    case -6:
        // With a 20-move line: from move 3 this reaches move 13, and from move 15 it stops at move
        // 20.
        for (int i = 0; i < 10 && target->nextNode(); ++i)
            target = target->nextNode();
        isOnInit = false;
        break;
    case -7:
        for (int i = 0; i < 10 && target->preNode(); ++i)
            target = target->preNode();
        break;
    default:
        return;
    }
    // Only the target's own line gets it as current move; the lines above are not re-marked as in
    // SetCurrentStep.
    CurrentStep = target;
    if (Line* own = target->parent())
        own->currentNode_ = target;
}

template <Variant V>
std::string BasicAliasQipu<V>::GetToCurrent(bool NotRecV) const
{
    if (isOnInit || !CurrentStep)
        return {};
    const Line* line = CurrentStep->parent();
    // The whole path comes back as it is; in a variation the cursor is passed so that its own part
    // can be set apart.
    if (NotRecV || !line || !line->parent())
        return CurrentStep->StepStrToTop();
    return CurrentStep->StepStrToTop(CurrentStep);
}

template <Variant V>
typename BasicAliasQipu<V>::Node* BasicAliasQipu<V>::GetCurrentStepNode(std::int32_t inCount)
{
    if (isOnInit)
        return nullptr;
    Line* line = content_->CurrentSub();
    if (!line)
        return nullptr;
    // A found move becomes the cursor and its line's current move; a miss leaves both as they
    // were.
    Node* node = line->getCurrentStepNode(inCount);
    if (node) {
        CurrentStep = node;
        line->currentNode_ = node;
    }
    return node;
}

template <Variant V>
std::int32_t BasicAliasQipu<V>::DeleteCurrentSub(Node* inNode)
{
    // Only a move of this record that lies in a line is accepted. The cursor then goes to that
    // line's last move, and the result is the difference of their StepCount values, e.g. 9 − 4 =
    // 5.
    if (!inNode || !inNode->parent() || !contains(inNode))
        return 0;
    Line* line = inNode->parent();
    Node* last = line->LastNode();
    CurrentStep = last;
    line->currentNode_ = last;
    return last->StepCount() - inNode->StepCount();
}

template <Variant V>
std::int32_t BasicAliasQipu<V>::GetTotalSteps() const
{
    // Both counts are zero on the setup position and when there is no current root line.
    if (isOnInit)
        return 0;
    const Line* line = content_->CurrentSub();
    return line ? line->Count() : 0;
}

template <Variant V>
std::int32_t BasicAliasQipu<V>::GetCurrentSteps() const
{
    if (isOnInit)
        return 0;
    const Line* line = content_->CurrentSub();
    return line ? line->CurrentStep() : 0;
}

template <Variant V>
typename BasicAliasQipu<V>::Node* BasicAliasQipu<V>::moveAdded(Node* node)
{
    // A null from the root set adds nothing and sends nothing. The cursor and isOnInit are set
    // before "1" is sent, so a handler sees the new move as the cursor.
    if (!node)
        return nullptr;
    CurrentStep = node;
    isOnInit = false;
    hookNode(*node);
    sendOut(OnSendOut, "1");
    return node;
}

template <Variant V>
typename BasicAliasQipu<V>::Node* BasicAliasQipu<V>::AddStep(int inx, int iny, int mColor)
{
    return moveAdded(content_->AddStep(inx, iny, mColor, CurrentStep));
}

template <Variant V>
typename BasicAliasQipu<V>::Node* BasicAliasQipu<V>::AddStep(int, int, int, Node*)
{
    return nullptr;
}

template <Variant V>
typename BasicAliasQipu<V>::Node* BasicAliasQipu<V>::AddToLast(std::string_view inStr)
{
    Node* node = content_->AddToLast(inStr);
    // The new move becomes its line's current move too, so the path to the cursor stays marked and a
    // later move is added after it.
    if (node)
        node->parent()->currentNode_ = node;
    return moveAdded(node);
}

template <Variant V>
bool BasicAliasQipu<V>::Undo()
{
    Node* cursor = CurrentStep;
    // Only a cursor that is the last move of its line can be taken back, and "2" goes out before
    // anything changes.
    if (!cursor || cursor->nextNode() || !cursor->parent() || cursor->parent()->LastNode() != cursor)
        return false;
    sendOut(OnSendOut, "2");
    // A handler that moved the cursor or changed its line leaves nothing to take back.
    if (CurrentStep != cursor || cursor->nextNode() || cursor->parent()->LastNode() != cursor)
        return false;
    Line* line = cursor->parent();
    // A previous move in the line means only the last move is removed, and the root set's total
    // follows when this is its current line. A variation's only move removes the variation, with
    // the cursor back on its branching move. A root line's only move removes the line and returns
    // to the setup position.
    if (Node* previous = cursor->preNode()) {
        CurrentStep = previous;
        line->currentNode_ = previous;
        line->removeLast();
        if (line->parentM()->CurrentSub() == line)
            line->parentM()->FCurrentTotalStep = line->Count();
    } else if (Node* branch = line->parent()) {
        CurrentStep = branch;
        branch->parent()->currentNode_ = branch;
        line->parentM()->DeleteItem(line);
    } else {
        CurrentStep = nullptr;
        isOnInit = true;
        content_->DeleteItem(line);
    }
    return true;
}

template <Variant V>
void BasicAliasQipu<V>::AddCurrentComment(std::string inStr)
{
    target()->Comment = std::move(inStr);
}

template <Variant V>
void BasicAliasQipu<V>::AddCurrentGraph(std::string_view inGraph)
{
    target()->SetGraph(inGraph);
    sendOut(OnSendOut, "4");
}

template <Variant V>
void BasicAliasQipu<V>::AddCurrentShape(int inx, int iny, int inColor)
{
    // A point without two letters would break the 3-character entries of the stone text.
    if (inx < 1 || inx > kMaxBoardSize || iny < 1 || iny > kMaxBoardSize)
        return;
    // inColor 1 gives a black entry; any other value gives white. Column 3 and row 4 give "B"
    // followed by CorNumToStr(3) and CorNumToStr(4).
    std::string entry(1, inColor == 1 ? 'B' : 'W');
    entry += CorNumToStr(inx);
    entry += CorNumToStr(iny);
    target()->AddShapeStr(entry);
    sendOut(OnSendOut, "3");
}

template <Variant V>
std::string BasicAliasQipu<V>::GetCurrentComment() const
{
    // On the setup position the setup node is read, even when a cursor remains set.
    if (isOnInit)
        return initStep_->Comment;
    return CurrentStep ? CurrentStep->Comment : std::string();
}

template <Variant V>
std::string BasicAliasQipu<V>::GetCurrentGraph() const
{
    if (isOnInit)
        return initStep_->GraphStr;
    return CurrentStep ? CurrentStep->GraphStr : std::string();
}

template <Variant V>
TNodeEndType BasicAliasQipu<V>::GetCurrentEndType() const
{
    if (isOnInit || !CurrentStep)
        return TNodeEndType::tneNone;
    return CurrentStep->NodeEnd;
}

template <Variant V>
void BasicAliasQipu<V>::SetCurrentStepDrawMethod(TDrawingType inType)
{
    std::vector<TDrawPoint>& drawings = target()->DrawingData;
    const bool hasKind = std::any_of(drawings.begin(), drawings.end(),
                                     [&](const TDrawPoint& drawing) { return drawing.DrawMethod == inType; });
    // A new empty drawing is added when the node has none of this kind. A free drawing is added
    // every time, so each free stroke gets its own entry.
    if (drawings.empty() || inType == TDrawingType::tdFree || !hasKind)
        drawings.push_back({inType, {}});
}

template <Variant V>
void BasicAliasQipu<V>::SetCurrentStepDrawPoint(TDrawingType Dms, TRealPoint inPoint)
{
    std::vector<TDrawPoint>& drawings = target()->DrawingData;
    // A point goes to the first drawing of its kind; with none, the point is dropped, so
    // SetCurrentStepDrawMethod has to come first.
    const auto it = std::find_if(drawings.begin(), drawings.end(),
                                 [&](const TDrawPoint& drawing) { return drawing.DrawMethod == Dms; });
    if (it != drawings.end())
        it->Data.push_back(inPoint);
}

template <Variant V>
void BasicAliasQipu<V>::SetCurrentStepDrawPoint(TDrawingType Dms, std::span<const TRealPoint> inPoints)
{
    std::vector<TDrawPoint>& drawings = target()->DrawingData;
    // The span form only replaces the points of the last drawing, and only when that drawing and
    // Dms are both free; any other call changes nothing.
    if (Dms != TDrawingType::tdFree || drawings.empty() || drawings.back().DrawMethod != TDrawingType::tdFree)
        return;
    drawings.back().Data.assign(inPoints.begin(), inPoints.end());
}

// Both variants are built here, matching the extern template declarations other files see.
template class BasicAliasQipu<Variant::Problem>;
template class BasicAliasQipu<Variant::Play>;

}  // namespace records
