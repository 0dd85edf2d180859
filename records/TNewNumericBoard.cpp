#include "records/TNewNumericBoard.h"

#include <algorithm>
#include <stdexcept>

#include "platform/core/MessageHook.h"
#include "records/Coordinates.h"

namespace records {
namespace {

bool isBlank(char c)
{
    return static_cast<unsigned char>(c) <= 0x20;
}

std::string trimmed(const std::string& text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// The end (one past the ">") of the balanced block that opens at text[open], or npos when the text
// ends first.
std::size_t balancedBlockEnd(const std::string& text, std::size_t open)
{
    int depth = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
        if (text[i] == '<')
            ++depth;
        else if (text[i] == '>' && --depth == 0)
            return i + 1;
    }
    return std::string::npos;
}

// Cuts the next move with its tag blocks off the front of a move list, in the move-text grammar:
// "B[DQ];", "B[DQ]<C .../C><T .../T>;", or a move followed by a count and that many balanced blocks
// (the legacy variation markers). Returns an empty text and leaves text as it was when nothing can be
// cut.
std::string cutStepItem(std::string& text)
{
    const std::size_t close = text.find(']');
    if (close == std::string::npos)
        return {};
    std::size_t end = close + 1;
    if (end < text.size() && text[end] == '<') {
        // Tag blocks, each to its first ">" (values hold no ">").
        while (end < text.size() && text[end] == '<') {
            const std::size_t gt = text.find('>', end);
            if (gt == std::string::npos)
                return {};
            end = gt + 1;
        }
    }
    if (end < text.size() && text[end] == ';') {
        std::string item = text.substr(0, end + 1);
        text.erase(0, end + 1);
        return item;
    }

    // A count of variation blocks follows, up to the next "<".
    std::size_t countEnd = text.find('<', end);
    if (countEnd == std::string::npos)
        countEnd = text.size();
    const std::string countText = trimmed(text.substr(end, countEnd - end));
    if (countText.size() > 6 || !std::all_of(countText.begin(), countText.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return {};
    const int blocks = countText.empty() ? 0 : std::stoi(countText);
    std::size_t at = countEnd;
    for (int b = 0; b < blocks; ++b) {
        const std::size_t open = text.find('<', at);
        if (open == std::string::npos)
            return {};
        at = balancedBlockEnd(text, open);
        if (at == std::string::npos)
            return {};
    }
    if (blocks == 0)
        at = countEnd;
    if (at < text.size())
        ++at;  // the closing ";"
    std::string item = text.substr(0, at);
    text.erase(0, at);
    return item;
}

}  // namespace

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
    std::string text = trimmed(inStr);
    std::int32_t counter = 0;
    bool cutAny = false;
    while (!text.empty()) {
        const std::string item = trimmed(cutStepItem(text));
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
