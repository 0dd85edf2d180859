// Clicks on the move cursor: on a problem board, answers judged against the record's answer tree (moves
// of the tree answered by the tree's reply half a second later, off-tree answers, choose-the-points
// moves); on the play board, recorded moves followed and new moves requested from the host.
//
// Messages reach the host synchronously and the host calls back from its handler, so nothing here
// keeps a node across a send: what is needed afterwards is read from the record again.

#include <string>

#include "boardview/BoardCore.h"
#include "boardview/ChosenPoints.h"
#include "records/Coordinates.h"
#include "records/MoveText.h"

namespace boardview {

using records::TAliasBoardType;
using records::TNodeEndType;

namespace {

std::string colourBracket(int colour)
{
    return colour == 1 ? "B[" : "W[";
}

}  // namespace

template <Variant V>
std::string BoardCore<V>::moveLetters(int x, int y)
{
    if (y == records::TaliasRealBoard::kPassRow)
        return "WW";
    return records::CorNumToStr(x) + records::CorNumToStr(y);
}

template <Variant V>
bool BoardCore<V>::allowedAtCursor(int colour)
{
    mColor = static_cast<std::uint8_t>(colour);
    const RulesCall running(*this);
    return selfBoard->inStepCheck(CurX - 1, CurY - 1, colour, 0);
}

template <Variant V>
void BoardCore<V>::cancelReply()
{
    if constexpr (kProblem) {
        ++this->replyEpoch;
        this->OnNextStepProc = nullptr;
        if (this->FNextStepTimer)
            this->FNextStepTimer->setEnabled(false);
    }
}

template <Variant V>
void BoardCore<V>::IndicatorClick()
    requires(V == Variant::Problem)
{
    if (this->FNextStepTimer->enabled() || !CanClick)
        return;
    // In counting mode a click marks or restores a dead group; it answers nothing.
    if (FBoardType == TAliasBoardType::taBTCalc || !boardGeometry().onBoard(CurX, CurY))
        return;
    const std::string point = records::CorNumToStr(CurX) + records::CorNumToStr(CurY);
    // The host plays a requested move in the colour to move: the test is for that colour.
    const auto toMove = [this] { return GetCurrentColor() == 1 ? 1 : 2; };
    const auto hideCursor = [this] {
        if (selfIndicator)
            selfIndicator->setVisible(false);
    };

    if (Node* node = pu ? pu->GetCurrentStep() : nullptr) {
        if (!records::trimText(node->chosenPointStr).empty()) {
            if (!IsNewChosenPoint(this->CurrentChosePoint, point))
                return;
            this->CurrentChosePoint += point;
            const int verdict = CompareChosenPoints(this->CurrentChosePoint, node->chosenPointStr);
            send(verdict < 0 ? "CHOSENWRONG" : verdict > 0 ? "CHOSENVALID" : "CHOSENOK");
            hideCursor();
            SelfDraw();
            return;
        }

        if (Node* found = node->CheckNode(records::pointName(CurX, CurY))) {
            const std::string move = colourBracket(found->GetColor()) + moveLetters(found->x, found->y) + "];";
            pu->SetCurrentStep(found);
            GotoStep(0);
            send("FSTEP " + move);
            if (Node* now = pu ? pu->GetCurrentStep() : nullptr) {
                if (now->nextNode()) {
                    const std::uint64_t epoch = ++this->replyEpoch;
                    this->OnNextStepProc = [this, epoch] { playReply(epoch); };
                    this->FNextStepTimer->setEnabled(true);
                } else if (now->NodeEnd == TNodeEndType::tneNone) {
                    now->NodeEnd = TNodeEndType::tneError;
                }
            }
            hideCursor();
            return;
        }

        if (!this->NeedResponse) {
            // Free play: the host plays every legal move, once.
            if (allowedAtCursor(toMove()))
                send("STEP " + point);
            return;
        }
        send("FSTEP " + colourBracket(GetCurrentColor()) + point + "];");
        send("NULL");
    }

    const Node* now = pu ? pu->GetCurrentStep() : nullptr;
    if (now && now->nextNode())
        return;
    if (allowedAtCursor(toMove()))
        send("STEP " + point);
}

template <Variant V>
void BoardCore<V>::playReply(std::uint64_t epoch)
    requires(V == Variant::Problem)
{
    if (epoch != this->replyEpoch || !pu)
        return;
    const Node* student = pu->GetCurrentStep();
    const Node* reply = student ? student->nextNode() : nullptr;
    if (!reply)
        return;
    const std::string move = colourBracket(reply->GetColor()) + moveLetters(reply->x, reply->y) + "];";
    GotoStep(-3);
    send("FSTEP " + move);
    Node* now = pu ? pu->GetCurrentStep() : nullptr;
    if (now && !now->nextNode() && now->NodeEnd == TNodeEndType::tneNone) {
        now->NodeEnd = TNodeEndType::tneError;
        send("1");
    }
}

template <Variant V>
void BoardCore<V>::NextStepTimerTimer()
    requires(V == Variant::Problem)
{
    this->FNextStepTimer->setEnabled(false);
    if (this->OnNextStepProc) {
        const std::function<void()> reply = this->OnNextStepProc;
        reply();
    }
}

template <Variant V>
std::string BoardCore<V>::GetCurrentChosenPoint() const
    requires(V == Variant::Problem)
{
    return this->CurrentChosePoint;
}

template <Variant V>
void BoardCore<V>::SetCurrentChosenPoint()
    requires(V == Variant::Problem)
{
    this->CurrentChosePoint = pu ? pu->getChosenPoint() : std::string();
    SelfDraw();
}

template <Variant V>
void BoardCore<V>::ClickAtCursor()
    requires(V == Variant::Play)
{
    if (!CanClick || FBoardType == TAliasBoardType::taBTCalc || !boardGeometry().onBoard(CurX, CurY))
        return;
    if (Node* node = pu ? pu->GetCurrentStep() : nullptr; node && addStonetype == 0) {
        if (Node* found = node->CheckNode(records::pointName(CurX, CurY))) {
            pu->SetCurrentStep(found);
            GotoStep(0);
            send("1");
            return;
        }
    }
    if (NowShiftClicked)
        return;
    const int colour = addStonetype != 0 ? addStonetype : (pu && pu->GetCurrentColor() == 1 ? 2 : 1);
    if (allowedAtCursor(colour))
        send("STEP " + records::CorNumToStr(CurX) + records::CorNumToStr(CurY));
}

template std::string BoardCore<Variant::Problem>::moveLetters(int, int);
template std::string BoardCore<Variant::Play>::moveLetters(int, int);
template bool BoardCore<Variant::Problem>::allowedAtCursor(int);
template bool BoardCore<Variant::Play>::allowedAtCursor(int);
template void BoardCore<Variant::Problem>::cancelReply();
template void BoardCore<Variant::Play>::cancelReply();
template void BoardCore<Variant::Problem>::IndicatorClick();
template void BoardCore<Variant::Problem>::playReply(std::uint64_t);
template void BoardCore<Variant::Problem>::NextStepTimerTimer();
template std::string BoardCore<Variant::Problem>::GetCurrentChosenPoint() const;
template void BoardCore<Variant::Problem>::SetCurrentChosenPoint();
template void BoardCore<Variant::Play>::ClickAtCursor();

}  // namespace boardview
