// The board's properties: its size, counters, numbering, coordinates, mode, stone style and board
// picture, each laying the board out anew or redrawing as its change needs.

#include <string>

#include "boardview/BoardCore.h"
#include "boardview/BoardCoreHelpers.h"
#include "records/Coordinates.h"
#include "records/MoveText.h"

namespace boardview {

using platform::gui::Bitmap;
using platform::gui::Control;
using records::TAliasBoardType;

// Out-of-range sizes are ignored. The problem board always rebuilds, even at the same size, which
// is what lets SetShowCor lay it out again. The play board first destroys its coordinate labels
// for the old size, then rebuilds only on a real change, and otherwise only recreates the labels
// when coordinates are on.
template <Variant V>
void BoardCore<V>::SetBoardsize(int Value)
{
    // Sizes come from record files and frames: only what the rules model can hold is taken.
    if (Value < 1 || Value > records::kMaxBoardSize)
        return;
    if constexpr (kProblem) {
        std::string marker;
        restoreDeadGroups(true);
        // The guard runs the first lambda. The second one hands back marker, which holds the label
        // of the last step reached.
        errors_.guard(
            "Error in SetBoardsize ::: ",
            [&] {
                marker = "111";
                Board_For_Draw.clear();
                FBoardSize = Value;
                marker = "222";
                // With coordinates shown, one extra cell is kept for them. For example, realwidth
                // 600 at size 19 gives 600 / 20 = 30, and without coordinates 600 / 19 ≈ 31.6.
                stepSize = realwidth / static_cast<float>(Value + (FShowCor ? 1 : 0));
                marker = "2221";
                // The numeric board is reset in place when it exists and is otherwise created for
                // the new size.
                if (NewNumericBoard) {
                    marker = "2224";
                    NewNumericBoard->Clear();
                    marker = "22241";
                    NewNumericBoard->Reset(Value);
                } else {
                    marker = "2222";
                    NewNumericBoard = std::make_unique<records::TNewNumericBoard>(Value);
                }
                marker = selfBoard ? "2227" : "2226";
                setRulesModel(Value);
                marker = "2228";
                marker = "333";
                Board_For_Draw = emptyGrid(Value);
                marker = "444";
                // The cell is taken from the smaller side of the control. For example, a 400×500
                // control at size 19 with coordinates gives 400 / 20 = 20, so corner = 180 − 6.7 ≈
                // 173.3. Without coordinates the cell is 400 / 19 ≈ 21.05 and corner is 8 × cell ≈
                // 168.4.
                const double cell = std::min(controlWidth(), controlHeight()) / static_cast<double>(Value + (FShowCor ? 1 : 0));
                const double corner = FShowCor ? 9 * cell - cell / 3 : 8 * cell;
                marker = "555";
                if (selfIndicator)
                    selfIndicator->setBounds(square(corner, corner, cell / 1.5));
                indicatorCount = 1;
                marker = "666";
                // InitBoard comes before SelfDraw because the background picture depends on the
                // new size.
                InitBoard();
                marker = "777";
                SelfDraw();
                marker = "888";
            },
            [&] { return marker; });
    } else {
        // Labels are named Label_i_0 and Label_0_i for i from 1 to the old size, and they go
        // whether or not the size changes.
        for (int i = 1; i <= FBoardSize; ++i) {
            for (const std::string& name : {"Label_" + std::to_string(i) + "_0", "Label_0_" + std::to_string(i)})
                if (Control* label = controls_.findOwnedControl(name))
                    controls_.destroyControl(*label);
        }
        if (Value != FBoardSize) {
            restoreDeadGroups(true);
            Board_For_Draw.clear();
            FBoardSize = Value;
            if (FShowCor)
                createCoordinateLabels();
            // The play board always keeps the extra coordinate cell, whatever FShowCor says. For
            // example, 600 / (19 + 1) = 30.
            stepSize = realwidth / static_cast<float>(Value + 1);
            NewNumericBoard = std::make_unique<records::TNewNumericBoard>(Value);
            setRulesModel(Value);
            Board_For_Draw = emptyGrid(Value);
            const double cell = std::min(controlWidth(), controlHeight()) / static_cast<double>(Value + 1);
            // For example, a cell of 20 places the indicator at 9 × 20 − 10 = 170 on both axes.
            if (selfIndicator)
                selfIndicator->setBounds(square(9 * cell - cell / 2, 9 * cell - cell / 2, cell / 1.5));
            indicatorCount = 1;
            InitBoard();
            SelfDraw();
        } else if (FShowCor) {
            createCoordinateLabels();
        }
    }
}

// Sends the message only on a change. For example, SetBlackDead(3) after 2 sends "BLACKD 3", and a
// repeated 3 sends nothing.
template <Variant V>
void BoardCore<V>::setCounter(std::int32_t& counter, int Value, const char* message)
{
    if (Value == counter)
        return;
    counter = Value;
    send(message + std::to_string(Value));
}

template <Variant V>
void BoardCore<V>::SetBlackDead(int Value)
{
    setCounter(FBlackDead, Value, "BLACKD ");
}

template <Variant V>
void BoardCore<V>::SetWhiteDead(int Value)
{
    setCounter(FWhiteDead, Value, "WHITED ");
}

template <Variant V>
void BoardCore<V>::SetWriteCount(bool Value)
{
    if (Value == FWriteCount)
        return;
    FWriteCount = Value;
    // Turning counting on fills the numeric board from the current step before the redraw. Turning
    // it off lets SelfDraw clear it.
    if (Value && pu && NewNumericBoard)
        NewNumericBoard->writeToCurrent(pu->GetCurrentStep(), 0);
    SelfDraw();
}

template <Variant V>
void BoardCore<V>::SetShowCor(bool Value)
{
    if (Value == FShowCor)
        return;
    FShowCor = Value;
    // Reruns the layout at the unchanged size. The problem board then reserves or frees the
    // coordinate cell, while the play board only rebuilds or drops its labels.
    SetBoardsize(FBoardSize);
}

template <Variant V>
void BoardCore<V>::SetBoardType(TAliasBoardType Value)
{
    if (Value == FBoardType)
        return;
    // Read before FBoardType is assigned.
    const bool leavingCount = FBoardType == TAliasBoardType::taBTCalc;
    if (Value == TAliasBoardType::taBTCalc) {
        // The board keeps the type it had before counting, and the draw that follows still runs
        // under that type.
        OriBoardType = FBoardType;
        SelfDraw();
    }
    FBoardType = Value;
    // Counting over, the dead groups go back on the board and the areas off it.
    if (leavingCount)
        restoreDeadGroups(true);
    if (Value == TAliasBoardType::taBTLocal) {
        isshowIndicator = true;
        SelfDraw();
    } else if (leavingCount) {
        SelfDraw();
    }
    if (FBoardType == TAliasBoardType::taBTCalc)
        return;
    // Outside counting, every registered control named like "area_3_4" for a point on the board is
    // hidden. Each name is matched against all of AllAreas.
    for (int row = 0; row < FBoardSize; ++row)
        for (int column = 0; column < FBoardSize; ++column) {
            const std::string name = "area_" + std::to_string(row) + "_" + std::to_string(column);
            for (auto& [registered, control] : AllAreas)
                if (registered == name && control)
                    control->setVisible(false);
        }
}

template <Variant V>
void BoardCore<V>::SetQiziType(const std::string& Value)
{
    if (Value.empty())
        throw records::ConversionError("stone style and board picture expected");
    // The problem board restyles its existing stone controls before the style is stored. The play
    // board rebuilds its background instead.
    if constexpr (kProblem)
        ApplyStoneStyle(Value[0]);
    FQiziType = Value.substr(0, 1);
    // The first character is the stone style and the second a decimal board-picture number. For
    // example, "12" gives style "1" and picture 2.
    FBoardImgType = static_cast<std::uint8_t>(records::parseDecimal(Value.substr(1, 1)));
    if constexpr (!kProblem)
        InitBoard();
    SelfDraw();
}

template <Variant V>
void BoardCore<V>::SetQiziAndBoardtype(const std::string& Value)
{
    if (Value.empty())
        throw records::ConversionError("stone style and board picture expected");
    FQiziType = Value.substr(0, 1);
    FBoardImgType = static_cast<std::uint8_t>(records::parseDecimal(Value.substr(1, 1)));
    // Same parse as SetQiziType, but the problem board neither restyles nor redraws here.
    if constexpr (!kProblem) {
        InitBoard();
        SelfDraw();
    }
}

template <Variant V>
void BoardCore<V>::SetQiBuffer(const Bitmap* WB, const Bitmap* BB)
{
    // Only the pointers are kept. drawStone throws when the one it needs is null, and the bitmaps
    // must stay alive while it uses them.
    WhiteStoneBuffer = WB;
    BlackStoneBuffer = BB;
}

template <Variant V>
void BoardCore<V>::LoadFromString(const std::string& inStr)
{
    // Does nothing when there is no record or the text is blank.
    if (!pu || records::trimText(inStr).empty())
        return;
    pu->LoadFromString(inStr);
    GotoStep(-5);
    // The host may have taken the record away, or moved it, while it read the position.
    if (pu && !pu->isOnInit)
        keepLinePositions(pu->GetToCurrent(true));
}

template <Variant V>
void BoardCore<V>::SetComment(const std::string& inStr)
{
    // A comment with no current step is dropped.
    if (pu && pu->GetCurrentStep())
        pu->AddCurrentComment(inStr);
}

template <Variant V>
void BoardCore<V>::refreshBoard()
{
    // Rebuilds the background before redrawing, so a changed background shows at once.
    InitBoard();
    SelfDraw();
}

#define AMBER_BOARD_PROPERTIES(V)                                            \
    template void BoardCore<V>::SetBoardsize(int);                           \
    template void BoardCore<V>::setCounter(std::int32_t&, int, const char*); \
    template void BoardCore<V>::SetBlackDead(int);                           \
    template void BoardCore<V>::SetWhiteDead(int);                           \
    template void BoardCore<V>::SetWriteCount(bool);                         \
    template void BoardCore<V>::SetShowCor(bool);                            \
    template void BoardCore<V>::SetBoardType(TAliasBoardType);               \
    template void BoardCore<V>::SetQiziType(const std::string&);             \
    template void BoardCore<V>::SetQiziAndBoardtype(const std::string&);     \
    template void BoardCore<V>::SetQiBuffer(const Bitmap*, const Bitmap*);   \
    template void BoardCore<V>::LoadFromString(const std::string&);          \
    template void BoardCore<V>::SetComment(const std::string&);              \
    template void BoardCore<V>::refreshBoard();

AMBER_BOARD_PROPERTIES(Variant::Problem)
AMBER_BOARD_PROPERTIES(Variant::Play)

}  // namespace boardview
