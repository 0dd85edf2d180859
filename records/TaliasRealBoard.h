#pragma once
// The position behind a board view: stones on an N by N grid, moves with captures, the suicide rule,
// the repetition question put to the owner, handicap stones, dead groups marked for counting and the
// area count. Shared by the problem and the play variant.
//
// Points are (x, y) = (column, row) counted from 0. Rows 250 to 253 are not points: 250 a pass, 251 a
// handicap of x stones, 252 and 253 legacy markers.
//
// Groups and their (pseudo-)liberties are kept up to date stone by stone, so replaying a record costs
// no flood fills; every observable result is the one of a plain liberty search.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "records/BasicClass.h"
#include "records/Coordinates.h"

namespace records {

class TaliasRealBoard {
public:
    static constexpr int kPassRow = 250;
    static constexpr int kHandicapRow = 251;
    static constexpr int kMarkerRowX = 252;
    static constexpr int kMarkerRowV = 253;

    // An empty board of inSize lines; throws std::invalid_argument unless inSize is 1..21.
    explicit TaliasRealBoard(int inSize);

    int BoardSize() const { return size_; }

    // The handicap points of count stones on a board of boardSize lines, as (row, column) from 0: the
    // corner star points first, then the side ones, the centre last. None when the board takes no such
    // handicap (9 lines or fewer, 5 stones or more on an even board, a count outside 1..9).
    static std::vector<std::pair<int, int>> HandicapPoints(int boardSize, int count);

    // Empties every point; black to move; keeps RemovedString and recordString.
    void clear();

    // Sizes sBoard to N by N and copies the stones into it ([row][column]: 0 empty, 1 black, 2 white).
    void CopyBoardOut(TSqureBoard& sBoard) const;

    // Replaces the position by the stones of sBoard (1 black, 2 white, anything else empty); points
    // the grid does not cover become empty. Used when a stored board frame is shown.
    void CopyBoardIn(const TSqureBoard& sBoard);

    // The stone at a point: 0 empty or off the board, 1 black, 2 white.
    std::uint8_t stoneAt(int x, int y) const;

    // Plays a move; true when it stands. theWay 1 plays without the repetition question (and, while
    // RuleType is 0, without the suicide test); any other value asks "6". A point off the board or a
    // colour other than 1 and 2 is refused without a message and changes nothing.
    bool inStep(int x, int y, int inColor, int theWay);

    // Whether inStep would let the move stand; the position is the same afterwards and only the
    // question "6" is sent.
    bool inStepCheck(int x, int y, int inColor, int theWay);

    // Marks the group at the point dead and takes it off the grid: its stone count, plus 1000 when it
    // is black; 0 for an empty point.
    int StartRemove(int x, int y);
    // Restores the last marked group; result as StartRemove, 0 when nothing is marked.
    int UndoRemove();
    // Restores the first marked group whose point list holds inStr ("D4"); 0 when none does.
    int UndoRemove(const std::string& inStr);
    // What UndoRemove(inStr) would return, changing nothing.
    int CheckUndoRemove(const std::string& inStr) const;
    // Restores every marked group: "<black stones>$<white stones>", or empty when nothing was marked.
    std::string UndoRemoveAll();

    // Area count into sBoard (sized N by N): regions of empty points become 10 (bordered by black
    // only), 20 (white only) or 30; points of marked groups get 60 (black) or 120 (white) added.
    // BlackMu and WhiteMu are the sizes of the black and white regions.
    void OutAreaBoard(TSqureBoard& sBoard, int& BlackMu, int& WhiteMu) const;

    // Whether the internal group bookkeeping agrees with the stones (a check for tests).
    bool isConsistent() const;

    // The owner's handler; asked "6" and told of captures and refusals.
    TSendOut OnMessage;
    // The point list of the one stone the last played move captured, when it captured exactly one.
    std::string recordString;
    // The groups marked dead, in marking order: point list, colour letter ("B"/"W") and "|" each.
    std::string RemovedString;
    // 0: no suicide is legal; any other value: a suicide of two or more stones is legal.
    std::uint8_t RuleType = 0;
    // The colour to play next; the board view keeps it up to date.
    std::uint8_t CurrentColor = 1;
    // True after creation and clear; false once a tested move or a handicap placement stands.
    bool isCleared = true;

private:
    static constexpr int kStride = kMaxBoardSize + 2;
    static constexpr int kCells = kStride * kStride;
    static constexpr std::uint8_t kEdge = 3;

    // Stones and groups on a grid with a border of kEdge cells. Per stone: the root of its group and
    // the next stone of the group (a circular list); per root: stone count and pseudo-liberties (the
    // number of empty neighbours counted once per adjacent stone, zero exactly when the group has no
    // liberty). Trivially copyable, so a tentative move is undone by copying it back.
    struct Position {
        std::array<std::uint8_t, kCells> color;
        std::array<std::uint16_t, kCells> root;
        std::array<std::uint16_t, kCells> next;
        std::array<std::uint16_t, kCells> stones;
        std::array<std::uint16_t, kCells> liberties;
    };

    struct Placement {
        int captured = 0;     // stones taken off
        int lastCaptured = -1;  // cell of the single stone when exactly one was taken
    };

    enum class Check { Ask, Stands, Refused };

    int cellOf(int x, int y) const { return (y + 1) * kStride + (x + 1); }
    bool onBoard(int x, int y) const { return x >= 0 && y >= 0 && x < size_ && y < size_; }
    std::string cellName(int cell) const;
    void emptyPosition();
    void rebuildGroups();
    Placement placeStone(int cell, std::uint8_t color);
    void removeGroup(int rootCell);
    int libertiesOfGroupAt(int cell) const { return pos_.liberties[pos_.root[cell]]; }
    int stonesOfGroupAt(int cell) const { return pos_.stones[pos_.root[cell]]; }

    void send(std::string msg);
    void sendRemoved(std::uint8_t removedColor, int count);
    bool askRepetition(std::string& rest);

    bool playHandicap(int count, int inColor);
    bool inStepTested(int cell, std::uint8_t color, int theWay);

    std::string collectGroup(int cell) const;
    int restoreGroup(const std::string& group);

    int size_;
    Position pos_;
};

}  // namespace records
