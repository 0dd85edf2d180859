// Play and replay of the board: positions rebuilt from the record, moves from the host, taking back,
// the position history behind the repetition answer and the rules model's messages.
//
// Messages reach the host synchronously and the host calls back into the board from its handler, so no
// operation here keeps a node, an iterator or a reference into the board's state across a send: what
// is needed afterwards is read again.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "boardview/BoardCore.h"
#include "records/Coordinates.h"
#include "records/MoveText.h"

namespace boardview {

using records::TaliasRealBoard;

namespace {

// The point of a move from the host: column and row from 1, a pass (row 250) or a handicap placement
// (row 251, the column holding the number of stones). False when the text is no move of a board of
// size lines.
bool receivedPoint(std::string_view item, int size, int& x, int& y)
{
    if (item.size() < 4 || (item[0] != 'B' && item[0] != 'W') || item[1] != '[')
        return false;
    const char third = item[2];
    if (third == 'W' || third == 'w') {
        x = 0;
        y = TaliasRealBoard::kPassRow;
        return true;
    }
    if (third == 'Z' || third == 'z') {
        if (item[3] < '0' || item[3] > '9')
            return false;
        x = item[3] - '0';
        y = TaliasRealBoard::kHandicapRow;
        return true;
    }
    x = records::CorStrToNum(third);
    y = records::CorStrToNum(item[3]);
    return x >= 1 && y >= 1 && x <= size && y <= size;
}

bool isPassOrHandicap(std::string_view item)
{
    const char third = item.size() > 2 ? item[2] : '\0';
    return third == 'W' || third == 'Z' || third == 'w' || third == 'z';
}

}  // namespace

template <Variant V>
void BoardCore<V>::PutStone(int x, int y, int color)
{
    const bool special = y >= TaliasRealBoard::kPassRow && y <= TaliasRealBoard::kMarkerRowV;
    const int size = selfBoard->BoardSize();
    // A point off the grid (a letter beyond the board size, or no coordinate letter) plays nothing.
    if (!special && (x < 1 || y < 1 || x > size || y > size))
        return;
    // A capture message may reach a host that changes the board size.
    const RulesCall running(*this);
    if (special)
        selfBoard->inStep(x, y, color, 1);
    else
        selfBoard->inStep(x - 1, y - 1, color, 1);
}

template <Variant V>
void BoardCore<V>::PlayStepStr(std::string_view item)
{
    if (item.size() < 4)
        return;
    const int color = item[0] == 'B' ? 1 : item[0] == 'W' ? 2 : 0;
    int x = 0;
    int y = 0;
    const char third = item[2];
    if (third == 'W') {
        y = TaliasRealBoard::kPassRow;
    } else if (third == 'Z') {
        y = TaliasRealBoard::kHandicapRow;
        x = records::parseDecimal(item.substr(3, 1));
    } else if (third == 'V' && FBoardSize < records::kMaxBoardSize) {
        // Column V exists only on a board of 21 lines; elsewhere it is the legacy marker.
        y = TaliasRealBoard::kMarkerRowV;
    } else if (third == 'X') {
        y = TaliasRealBoard::kMarkerRowX;
    } else {
        x = records::CorStrToNum(third);
        y = records::CorStrToNum(item[3]);
        if (isPlaying) {
            LastStepX = x;
            LastStepY = y;
        }
    }
    PutStone(x, y, color);
    selfBoard->CurrentColor = static_cast<std::uint8_t>(color == 1 ? 2 : color == 2 ? 1 : 0);
    std::string_view rest = item.substr(4);
    if (rest.empty() || rest.front() == ']')
        return;
    playAddedStones(rest.substr(0, rest.find(']')));
}

template <Variant V>
void BoardCore<V>::playAddedStones(std::string_view stones)
{
    for (std::size_t k = 0; k + 3 <= stones.size(); k += 3)
        PutStone(records::CorStrToNum(stones[k + 1]), records::CorStrToNum(stones[k + 2]), stones[k] == 'B' ? 1 : 2);
}

template <Variant V>
void BoardCore<V>::clearToSetup()
{
    selfBoard->clear();
    // Record files keep a problem's stones on the setup node; every position of the record stands on them.
    if (pu && pu->InitStep())
        playAddedStones(pu->InitStep()->ShapeStr);
}

template <Variant V>
void BoardCore<V>::replay(const std::string& path, const PlayedItem& played)
{
    clearToSetup();
    records::StepItemCutter cutter(path);
    for (std::string_view item = cutter.next(); !item.empty(); item = cutter.next()) {
        PlayStepStr(item);
        if (played)
            played(item);
    }
    // In a problem the move the record holds next is the colour to play: a setup of one colour rides
    // on a move of that colour, and the answer that follows it is of the same colour.
    if constexpr (kProblem) {
        const Node* current = pu ? pu->GetCurrentStep() : nullptr;
        const Node* next = current ? current->nextNode() : nullptr;
        if (next && (next->sColor == 1 || next->sColor == 2))
            selfBoard->CurrentColor = static_cast<std::uint8_t>(next->sColor);
    }
}

template <Variant V>
void BoardCore<V>::numberPath(const std::string& path)
{
    if (FContinueCount)
        NewNumericBoard->writeFromString(path);
    else
        NewNumericBoard->writeToCurrent(pu ? pu->GetCurrentStep() : nullptr, 0);
}

template <Variant V>
void BoardCore<V>::raiseNumbers()
{
    if constexpr (kProblem)
        controls_.layer(BoardLayer::Numeric).bringToFront();
}

template <Variant V>
std::string BoardCore<V>::GetPositionStr() const
{
    records::TSqureBoard grid;
    selfBoard->CopyBoardOut(grid);
    std::string position;
    position.reserve(static_cast<std::size_t>(FBoardSize * FBoardSize));
    for (const auto& row : grid)
        for (std::uint8_t point : row)
            position.push_back(static_cast<char>('0' + point));
    return position;
}

template <Variant V>
bool BoardCore<V>::FindPosition(const std::string& position, int& index) const
{
    for (std::size_t i = 0; i < BoardShapeString.size(); ++i) {
        if (BoardShapeString[i] == position) {
            index = static_cast<int>(i) + 1;
            return true;
        }
    }
    return false;
}

template <Variant V>
void BoardCore<V>::recordPosition(std::string_view item)
{
    AddPosition(isPassOrHandicap(item) ? std::string() : GetPositionStr());
}

template <Variant V>
void BoardCore<V>::keepLinePositions(const std::string& path)
{
    // The line is played again on a rules model of its own that tells nobody of its captures: the
    // shown position, the capture counters and the host stay as they are.
    struct ShownModel {
        BoardCore& core;
        std::unique_ptr<TaliasRealBoard> shown;
        bool playing;
        ~ShownModel()
        {
            core.selfBoard = std::move(shown);
            core.isPlaying = playing;
        }
    } restore{*this, std::exchange(selfBoard, std::make_unique<TaliasRealBoard>(FBoardSize)),
              std::exchange(isPlaying, false)};
    replay(path, [this](std::string_view item) { recordPosition(item); });
}

template <Variant V>
void BoardCore<V>::HandleRulesMessage(std::string& Msg)
{
    if (Msg.starts_with("22 ")) {
        const std::string_view rest = records::trimText(std::string_view(Msg).substr(Msg.find(' ') + 1));
        int count = 0;
        try {
            count = rest.empty() ? 0 : records::parseDecimal(records::trimText(rest.substr(1)));
        } catch (const records::ConversionError&) {
            count = 0;
        }
        const bool white = !rest.empty() && rest.front() == 'W';
        Msg.clear();
        if (white)
            SetWhiteDead(FWhiteDead + count);
        else
            SetBlackDead(FBlackDead + count);
    } else if (Msg == "6") {
        int index = 0;
        Msg = FindPosition(GetPositionStr(), index) ? "OK " + std::to_string(index) : std::string();
    }
}

template <Variant V>
bool BoardCore<V>::AddSetupStone(int column, int row, int color)
{
    if (column < 0 || row < 0 || column >= FBoardSize || row >= FBoardSize)
        return false;
    selfBoard->CopyBoardOut(Board_For_Draw);
    PutStone(column + 1, row + 1, color);
    if (pu)
        pu->AddCurrentShape(column + 1, row + 1, color);
    SelfDraw();
    return true;
}

template <Variant V>
void BoardCore<V>::GotoStep(int index)
{
    cancelReply();
    restoreDeadGroups(false);
    FBlackDead = 0;
    FWhiteDead = 0;
    if (!pu)
        return;
    const bool wasOnInit = pu->isOnInit;
    pu->GotoStep(index);
    if (pu->isOnInit) {
        if (wasOnInit && !selfBoard->isCleared)
            return;
        clearToSetup();
        NewNumericBoard->writeToCurrent(pu->GetCurrentStep(), 0);
        SelfDraw();
        raiseNumbers();
        if (!wasOnInit)
            send("1");
        return;
    }
    const std::string path = pu->GetToCurrent(true);
    if (path.empty())
        return;
    replay(path);
    numberPath(path);
    // The host reads the new position from its handler, before the board shows it.
    send("1");
    SelfDraw();
    raiseNumbers();
    // The handler may have moved the record, or handed over another one or none.
    if (index == -3 && pu && pu->CurrentStep && !pu->CurrentStep->nextNode())
        send("99");
}

template <Variant V>
void BoardCore<V>::ReceiveStep(const std::string& inStr)
{
    if (!pu)
        return;
    const std::string item(records::trimText(inStr));
    int x = 0;
    int y = 0;
    if (item.empty() || !receivedPoint(item, FBoardSize, x, y))
        return;
    if (selfIndicator)
        selfIndicator->setVisible(false);
    const Node* current = pu->CurrentStep;
    if (!current) {
        pu->AddToLast(item);
        GotoStep(-5);
        recordPosition(item);
    } else if (pu->isOnInit) {
        // The record leaves its setup position for the new move, which the board shows at once.
        pu->AddToLast(item);
        GotoStep(0);
        recordPosition(item);
    } else if (current->nextNode() || (current->parent() && current->parent()->parent())) {
        // Inside a line, or on a variation: the record opens a variation or extends this one. The
        // position the move starts from is the one kept.
        pu->AddStep(x, y, item[0] == 'B' ? 1 : 2);
        AddPosition(GetPositionStr());
        GotoStep(0);
    } else {
        pu->AddToLast(item);
        GotoStep(-5);
        recordPosition(item);
    }
}

template <Variant V>
void BoardCore<V>::Undo()
{
    if (!pu || !pu->Undo())
        return;
    cancelReply();
    restoreDeadGroups(false);
    if (!BoardShapeString.empty())
        BoardShapeString.pop_back();
    // The replay counts the captures of the position it rebuilds, as navigation does.
    FBlackDead = 0;
    FWhiteDead = 0;
    clearToSetup();
    if (pu && pu->GetCurrentStep()) {
        const std::string path = pu->GetToCurrent(true);
        replay(path);
        if (FWriteCount)
            numberPath(path);
    } else {
        selfBoard->CurrentColor = 1;
        NewNumericBoard->Clear();
    }
    SelfDraw();
}

template <Variant V>
void BoardCore<V>::Clear()
{
    cancelReply();
    restoreDeadGroups(true);
    CountStart = 0;
    NewNumericBoard->Clear();
    selfBoard->clear();
    if (pu)
        pu->ClearAll();
    BoardShapeString.clear();
    if constexpr (kProblem) {
        this->CurrentChosePoint.clear();
        for (platform::gui::Control* label : this->AllChosenPoint)
            controls_.destroyControl(*label);
        this->AllChosenPoint.clear();
        this->NeedResponse = true;
    }
    SelfDraw();
}

template <Variant V>
void BoardCore<V>::AliasClear()
{
    NewNumericBoard->Clear();
    SelfDraw();
}

template <Variant V>
std::string BoardCore<V>::SaveToString()
{
    return pu ? pu->SaveToString() : std::string();
}

template <Variant V>
int BoardCore<V>::GetCurrentColor() const
{
    return selfBoard ? selfBoard->CurrentColor : 1;
}

// The marks and numbers are part of the composed picture: drawing them over it again would darken the
// translucent ones, so both are shown by a redraw.
template <Variant V>
void BoardCore<V>::DrawGraph_Ex()
{
    SelfDraw();
    controls_.layer(BoardLayer::Graph).bringToFront();
}

template <Variant V>
void BoardCore<V>::repaintCount()
    requires(V == Variant::Play)
{
    SelfDraw();
    controls_.layer(BoardLayer::Numeric).bringToFront();
}

#define AMBER_BOARD_REPLAY(V)                                                   \
    template void BoardCore<V>::PutStone(int, int, int);                        \
    template void BoardCore<V>::PlayStepStr(std::string_view);                  \
    template void BoardCore<V>::playAddedStones(std::string_view);              \
    template void BoardCore<V>::clearToSetup();                                 \
    template void BoardCore<V>::replay(const std::string&, const PlayedItem&);  \
    template void BoardCore<V>::numberPath(const std::string&);                 \
    template void BoardCore<V>::raiseNumbers();                                 \
    template std::string BoardCore<V>::GetPositionStr() const;                  \
    template bool BoardCore<V>::FindPosition(const std::string&, int&) const;   \
    template void BoardCore<V>::recordPosition(std::string_view);               \
    template void BoardCore<V>::keepLinePositions(const std::string&);          \
    template void BoardCore<V>::HandleRulesMessage(std::string&);               \
    template bool BoardCore<V>::AddSetupStone(int, int, int);                   \
    template void BoardCore<V>::GotoStep(int);                                  \
    template void BoardCore<V>::ReceiveStep(const std::string&);                \
    template void BoardCore<V>::Undo();                                         \
    template void BoardCore<V>::Clear();                                        \
    template void BoardCore<V>::AliasClear();                                   \
    template std::string BoardCore<V>::SaveToString();                          \
    template int BoardCore<V>::GetCurrentColor() const;                         \
    template void BoardCore<V>::DrawGraph_Ex();

AMBER_BOARD_REPLAY(Variant::Problem)
AMBER_BOARD_REPLAY(Variant::Play)
template void BoardCore<Variant::Play>::repaintCount();

}  // namespace boardview
