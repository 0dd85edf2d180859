#pragma once
// Which number a board view writes on each stone when it shows move numbers: for every point the
// number of the last move played there, the moves played on a point that already carried a number,
// and the highest number written. Shared by the problem and the play variant.

#include <cstdint>
#include <string>
#include <vector>

#include "records/BasicClass.h"

namespace records {

class TNewNumericBoard {
public:
    // An N by N grid of zeros; throws std::invalid_argument unless inSize is 1..21.
    explicit TNewNumericBoard(int inSize);

    // Zeros the grid and empties EqualString; lastNumber keeps the value of the last fill.
    void Clear();

    // Takes a new size: empty EqualString, lastNumber 0, an N by N grid of zeros. A failure is shown
    // as "error in TNewNumericboard.Reset ::: " and the step reached; the call returns normally.
    void Reset(int inSize);

    // Numbers the moves of a move text (the path from the root to the shown move) over the whole
    // path; passes, handicaps and points off the board take no number.
    void writeFromString(const std::string& inStr);
    void writeOnlyString(const std::string& inStr) { writeFromString(inStr); }

    // Numbers the moves of inStep's own line from its head up to inStep by their position in the
    // line, so every variation starts at 1 and passes use up a number. Node is a record node with
    // x, y (column and row from 1) and preNode, a field or the record nodes' preNode() (none at the
    // head of its line). method is not used.
    template <typename Node>
    void writeToCurrent(const Node* inStep, int method);

    const std::string& GetEqualString() const { return EqualString; }
    std::int32_t GetLastNumber() const { return lastNumber; }

    std::uint8_t BoardSize = 0;
    // [row][column] from 0: the number shown on the point, 0 for none.
    TSqureInt Board;
    // "new=old;" for every move played on a point that already had a number, in playing order.
    std::string EqualString;
    // The highest number written by the last fill.
    std::int32_t lastNumber = 0;

private:
    struct LineMove {
        int x;
        int y;
    };

    bool onGrid(int column, int row) const;
    void putNumber(int column, int row, std::int32_t number);
    // moves runs from inStep back to the head of its line.
    void numberLine(const std::vector<LineMove>& moves);
};

template <typename Node>
void TNewNumericBoard::writeToCurrent(const Node* inStep, int method)
{
    (void)method;
    if (inStep == nullptr)
        return;
    // Record nodes reach their previous move through preNode(); plain node structs hold it as a field.
    const auto previous = [](const Node* node) -> const Node* {
        if constexpr (requires { node->preNode(); })
            return node->preNode();
        else
            return node->preNode;
    };
    std::vector<LineMove> moves;
    for (const Node* node = inStep; node != nullptr; node = previous(node))
        moves.push_back({static_cast<int>(node->x), static_cast<int>(node->y)});
    numberLine(moves);
}

}  // namespace records
