#include "records/TNewNumericBoard.h"

#include <algorithm>
#include <stdexcept>

#include "platform/core/MessageHook.h"
#include "records/Coordinates.h"
#include "records/MoveText.h"

namespace records {

TNewNumericBoard::TNewNumericBoard(int inSize)
{
    if (inSize < 1 || inSize > kMaxBoardSize)
        throw std::invalid_argument("board size " + std::to_string(inSize) + " is not 1 to 21");
    BoardSize = static_cast<std::uint8_t>(inSize);
    Board.assign(inSize, TSingleIntLine(inSize, 0));
}

void TNewNumericBoard::Clear()
{
    for (auto& row : Board)
        std::fill(row.begin(), row.end(), 0);
    EqualString.clear();
}

void TNewNumericBoard::Reset(int inSize)
{
    const char* step = "111";
    try {
        if (inSize < 1 || inSize > kMaxBoardSize)
            throw std::invalid_argument("board size out of range");
        BoardSize = static_cast<std::uint8_t>(inSize);
        step = "222";
        EqualString.clear();
        lastNumber = 0;
        step = "333";
        Board.assign(inSize, TSingleIntLine());
        step = "444";
        for (auto& row : Board)
            row.assign(inSize, 0);
    } catch (const std::exception&) {
        platform::showMessage(std::string("error in TNewNumericboard.Reset ::: ") + step);
    }
}

bool TNewNumericBoard::onGrid(int column, int row) const
{
    return column >= 1 && row >= 1 && column <= BoardSize && row <= BoardSize &&
           static_cast<std::size_t>(row) <= Board.size() &&
           static_cast<std::size_t>(column) <= Board[row - 1].size();
}

void TNewNumericBoard::putNumber(int column, int row, std::int32_t number)
{
    std::int32_t& point = Board[row - 1][column - 1];
    if (point != 0)
        EqualString += std::to_string(number) + "=" + std::to_string(point) + ";";
    point = number;
}

void TNewNumericBoard::writeFromString(const std::string& inStr)
{
    Clear();
    StepItemCutter cutter(trimText(inStr));
    std::int32_t counter = 0;
    bool cutAny = false;
    for (;;) {
        std::string_view item;
        try {
            item = trimText(cutter.next());
        } catch (const ConversionError&) {
            break;  // a legacy item whose variation count is not a number ends the text
        }
        if (item.empty())
            break;
        cutAny = true;
        // Passes ("W"), handicaps ("Z") and the legacy markers ("X", and "V" where no column V exists)
        // are not coordinate letters of the board, so they fall out here with any other point off it.
        if (item.size() < 4)
            continue;
        const int column = coordinateNumber(item[2]);
        const int row = coordinateNumber(item[3]);
        if (!onGrid(column, row))
            continue;
        ++counter;
        putNumber(column, row, counter);
    }
    // A text from which nothing could be cut leaves the previous number; a broken tail does not hide
    // the numbers already written.
    if (cutAny)
        lastNumber = counter;
}

void TNewNumericBoard::numberLine(const std::vector<LineMove>& moves)
{
    Clear();
    const auto total = static_cast<std::int32_t>(moves.size());
    for (std::int32_t position = 1; position <= total; ++position) {
        const LineMove& move = moves[static_cast<std::size_t>(total - position)];
        if (onGrid(move.x, move.y))
            putNumber(move.x, move.y, position);
    }
    const LineMove& current = moves.front();
    if (onGrid(current.x, current.y))
        lastNumber = total;
    else if (total > 1)
        lastNumber = total - 1;
}

}  // namespace records
