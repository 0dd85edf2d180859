/*
 * Holds a Go position in a padded array whose border cells are kEdge, so neighbour offsets never
 * need a bounds test. Stones of a group share a root cell and form a circular list through next,
 * and the root holds the group's stone count and pseudo-liberties (one per stone-to-empty
 * adjacency, so a shared liberty counts more than once). Moves enter through inStep; everything
 * except the plain replay path is tested and may be refused through the OnMessage handler, whose
 * numeric messages report occupied points, suicides and captures. Dead groups can be removed and
 * restored; each removal is recorded in RemovedString as "D4;E4;B|". OutAreaBoard counts territory
 * from the stones left on the board.
 */
#include "records/TaliasRealBoard.h"

#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

namespace records {
namespace {

// Neighbour order of every search: left, right, up, down.
constexpr int kLeft = -1;
// Left and right are one cell apart; up and down are kStride cells apart.
constexpr int kRight = 1;

bool isStone(std::uint8_t color)
{
    // 1 is black and 2 is white; 0 (empty) and kEdge are not stones.
    return color == 1 || color == 2;
}

char colorLetter(std::uint8_t color)
{
    // Every value other than 1 gives 'W'.
    return color == 1 ? 'B' : 'W';
}

// The marked groups of a RemovedString, each without its "|"; empty pieces are no groups.
std::vector<std::string> splitGroups(const std::string& text)
{
    // For example, "D4;E4;B|C3;W|" gives "D4;E4;B" and "C3;W", and "||" gives no groups.
    std::vector<std::string> groups;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('|', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            groups.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return groups;
}

std::string joinGroups(const std::vector<std::string>& groups)
{
    std::string text;
    // Since splitGroups drops empty pieces, splitting and joining again also removes stray "|"
    // characters.
    for (const auto& group : groups)
        text += group + "|";
    return text;
}

// Calls visit(entry) for each entry of a group's point list: the group is "D4;E4;" followed by its
// colour letter, and an entry is the text between separators (without its ";").
template <typename Visit>
void forEachEntry(const std::string& group, Visit visit)
{
    // The last character, the colour letter, is left out. For "D4;E4;B" (size 7), listEnd is 6 and
    // the entries are "D4" and "E4". A visit that returns true ends the walk.
    const std::size_t listEnd = group.empty() ? 0 : group.size() - 1;
    std::size_t start = 0;
    while (start < listEnd) {
        std::size_t end = group.find(';', start);
        if (end == std::string::npos || end > listEnd)
            end = listEnd;
        if (visit(std::string_view(group).substr(start, end - start)))
            return;
        start = end + 1;
    }
}

// Calls visit(x, y) for each entry that names a point of an N-line board; other entries are skipped.
template <typename Visit>
void forEachGroupPoint(const std::string& group, int size, Visit visit)
{
    // The column comes from coordinateNumber and the row from the digits, both 1-based; visit
    // receives them 0-based. Points off this board size are skipped.
    forEachEntry(group, [&](std::string_view entry) {
        if (entry.size() < 2 || entry.size() > 3)
            return false;
        const int column = coordinateNumber(entry[0]);
        int row = 0;
        for (char c : entry.substr(1)) {
            if (c < '0' || c > '9')
                return false;
            row = row * 10 + (c - '0');
        }
        if (column >= 1 && column <= size && row >= 1 && row <= size)
            visit(column - 1, row - 1);
        return false;
    });
}

bool groupIsBlack(const std::string& group)
{
    return !group.empty() && group.back() == 'B';
}

bool groupHoldsPoint(const std::string& group, const std::string& point)
{
    bool holds = false;
    if (!point.empty())
        forEachEntry(group, [&](std::string_view entry) { return holds = entry == point; });
    return holds;
}

// The group count of a restore: stones put back, plus 1000 for a black group; 0 when none.
int groupCount(const std::string& group, int size)
{
    // For example, a black group of 3 points on the board gives 1003, and a white group of 2 gives
    // 2.
    int stones = 0;
    forEachGroupPoint(group, size, [&](int, int) { ++stones; });
    if (stones == 0)
        return 0;
    return stones + (groupIsBlack(group) ? 1000 : 0);
}

}  // namespace

TaliasRealBoard::TaliasRealBoard(int inSize) : size_(inSize)
{
    // The size is checked against kMaxBoardSize before anything is built.
    if (inSize < 1 || inSize > kMaxBoardSize)
        throw std::invalid_argument("board size " + std::to_string(inSize) + " is not 1 to 21");
    emptyPosition();
}

void TaliasRealBoard::emptyPosition()
{
    // Every cell starts as border, and only the size_ by size_ interior is then made empty. This
    // leaves a kEdge ring around the board.
    pos_.color.fill(kEdge);
    pos_.root.fill(0);
    pos_.next.fill(0);
    pos_.stones.fill(0);
    pos_.liberties.fill(0);
    for (int y = 0; y < size_; ++y)
        for (int x = 0; x < size_; ++x)
            pos_.color[cellOf(x, y)] = 0;
}

void TaliasRealBoard::clear()
{
    emptyPosition();
    // Black (1) moves first after a clear.
    CurrentColor = 1;
    isCleared = true;
}

void TaliasRealBoard::CopyBoardOut(TSqureBoard& sBoard) const
{
    // sBoard is indexed [y][x] and resized to the board.
    sBoard.resize(size_);
    for (int y = 0; y < size_; ++y) {
        sBoard[y].resize(size_);
        for (int x = 0; x < size_; ++x)
            sBoard[y][x] = pos_.color[cellOf(x, y)];
    }
}

void TaliasRealBoard::CopyBoardIn(const TSqureBoard& sBoard)
{
    for (int y = 0; y < size_; ++y) {
        for (int x = 0; x < size_; ++x) {
            // Missing entries and values that are not stones become empty. The groups are rebuilt
            // because root and next still describe the old stones.
            std::uint8_t value = 0;
            if (static_cast<std::size_t>(y) < sBoard.size() && static_cast<std::size_t>(x) < sBoard[y].size())
                value = sBoard[y][x];
            pos_.color[cellOf(x, y)] = isStone(value) ? value : 0;
        }
    }
    rebuildGroups();
}

std::uint8_t TaliasRealBoard::stoneAt(int x, int y) const
{
    return onBoard(x, y) ? pos_.color[cellOf(x, y)] : 0;
}

std::string TaliasRealBoard::cellName(int cell) const
{
    return pointName(cell % kStride, cell / kStride) + ";";
}

void TaliasRealBoard::rebuildGroups()
{
    // Each group's root is its lowest cell index, the first one the scan reaches. Empty cells keep
    // stale root and next values, which only stone cells ever read.
    std::array<bool, kCells> seen{};
    std::vector<int> stack;
    for (int start = 0; start < kCells; ++start) {
        const std::uint8_t color = pos_.color[start];
        if (!isStone(color) || seen[start])
            continue;
        // Flood the group, threading its stones into a circular list rooted at start.
        int stones = 0;
        int liberties = 0;
        int last = start;
        seen[start] = true;
        stack.assign(1, start);
        while (!stack.empty()) {
            const int cell = stack.back();
            stack.pop_back();
            pos_.root[cell] = static_cast<std::uint16_t>(start);
            if (cell != start) {
                pos_.next[last] = static_cast<std::uint16_t>(cell);
                last = cell;
            }
            ++stones;
            // An empty neighbour adds one pseudo-liberty for each stone next to it.
            for (int n : {cell + kLeft, cell + kRight, cell - kStride, cell + kStride}) {
                if (pos_.color[n] == 0)
                    ++liberties;
                else if (pos_.color[n] == color && !seen[n]) {
                    seen[n] = true;
                    stack.push_back(n);
                }
            }
        }
        // The last stone closes the circle, so a single stone's next is itself.
        pos_.next[last] = static_cast<std::uint16_t>(start);
        pos_.stones[start] = static_cast<std::uint16_t>(stones);
        pos_.liberties[start] = static_cast<std::uint16_t>(liberties);
    }
}

TaliasRealBoard::Placement TaliasRealBoard::placeStone(int cell, std::uint8_t color)
{
    Position& p = pos_;
    const std::uint8_t opponent = static_cast<std::uint8_t>(3 - color);
    const int around[4] = {cell + kLeft, cell + kRight, cell - kStride, cell + kStride};

    p.color[cell] = color;
    p.root[cell] = static_cast<std::uint16_t>(cell);
    p.next[cell] = static_cast<std::uint16_t>(cell);
    p.stones[cell] = 1;
    int liberties = 0;
    // Each neighbouring group, of either colour, loses one pseudo-liberty for each side it shares
    // with the new stone.
    for (int n : around) {
        const std::uint8_t c = p.color[n];
        if (c == 0)
            ++liberties;
        else if (c != kEdge)
            --p.liberties[p.root[n]];
    }
    p.liberties[cell] = static_cast<std::uint16_t>(liberties);

    // Join the friendly groups around the stone, relabelling the smaller one each time.
    for (int n : around) {
        if (p.color[n] != color)
            continue;
        int big = p.root[n];
        int small = p.root[cell];
        if (big == small)
            continue;
        // The smaller group is relabelled, so each merge costs at most the size of the smaller
        // group.
        if (p.stones[big] < p.stones[small])
            std::swap(big, small);
        int s = small;
        do {
            p.root[s] = static_cast<std::uint16_t>(big);
            s = p.next[s];
        } while (s != small);
        // Swapping the two next entries splices the circles into one. For example, A→B→A and C→C
        // become A→C→B→A.
        std::swap(p.next[big], p.next[small]);
        p.stones[big] = static_cast<std::uint16_t>(p.stones[big] + p.stones[small]);
        // Pseudo-liberties simply add, because the adjacencies to the new stone were already taken
        // off above.
        p.liberties[big] = static_cast<std::uint16_t>(p.liberties[big] + p.liberties[small]);
    }

    Placement result;
    // Captures are checked after merging. Once a group is removed its cells are empty, so another
    // side touching the same group is skipped.
    for (int n : around) {
        if (p.color[n] != opponent)
            continue;
        const int root = p.root[n];
        if (p.liberties[root] != 0)
            continue;
        // lastCaptured is kept only when exactly one stone was captured in total. One single stone
        // gives its cell; two single stones give captured 2 and therefore -1.
        if (p.stones[root] == 1)
            result.lastCaptured = n;
        result.captured += p.stones[root];
        removeGroup(root);
    }
    if (result.captured != 1)
        result.lastCaptured = -1;
    return result;
}

void TaliasRealBoard::removeGroup(int rootCell)
{
    Position& p = pos_;
    // All colours are cleared first, so stones of the removed group are no longer stones when
    // liberties are handed out in the second pass. A neighbour touching two removed stones gains
    // two.
    int s = rootCell;
    do {
        p.color[s] = 0;
        s = p.next[s];
    } while (s != rootCell);
    // Every removed stone frees one liberty of each stone next to it.
    do {
        for (int n : {s + kLeft, s + kRight, s - kStride, s + kStride})
            if (isStone(p.color[n]))
                ++p.liberties[p.root[n]];
        s = p.next[s];
    } while (s != rootCell);
}

void TaliasRealBoard::send(std::string msg)
{
    if (OnMessage)
        OnMessage(msg);
}

void TaliasRealBoard::sendRemoved(std::uint8_t removedColor, int count)
{
    if (OnMessage) {
        // The message names the colour of the removed stones and their count, for example "22 W
        // 3".
        std::string msg = removedColor == 1 ? "22 B " : "22 W ";
        msg += std::to_string(count);
        OnMessage(msg);
    }
}

bool TaliasRealBoard::askRepetition(std::string& rest)
{
    rest.clear();
    // Without a handler nobody can object, so the move stands.
    if (!OnMessage)
        return true;
    // The handler may rewrite msg. An empty reply accepts the move. Any other reply refuses it,
    // and the text after its first blank goes to rest: "6 abc" gives "abc". A reply left as "6"
    // refuses with an empty rest.
    std::string msg = "6";
    OnMessage(msg);
    if (msg.empty())
        return true;
    const std::size_t blank = msg.find(' ');
    if (blank != std::string::npos)
        rest = msg.substr(blank + 1);
    return false;
}

bool TaliasRealBoard::inStep(int x, int y, int inColor, int theWay)
{
    // Pass and marker rows accept without touching the board. On the handicap row, x is the number
    // of stones.
    if (y == kPassRow || y == kMarkerRowX || y == kMarkerRowV) {
        recordString.clear();
        return true;
    }
    if (y == kHandicapRow) {
        recordString.clear();
        return playHandicap(x, inColor);
    }
    if (!onBoard(x, y) || (inColor != 1 && inColor != 2))
        return false;
    const int cell = cellOf(x, y);
    const auto color = static_cast<std::uint8_t>(inColor);
    // Only replay (theWay 1) under RuleType 0 takes the fast path below; every other combination
    // is tested.
    if (theWay != 1 || RuleType != 0)
        return inStepTested(cell, color, theWay);

    // Replay: no question and no suicide test, so nothing can be refused once the stone is down.
    recordString.clear();
    if (pos_.color[cell] != 0) {
        send("1");
        return false;
    }
    const Placement placed = placeStone(cell, color);
    if (placed.captured > 0) {
        // The capture point is remembered only for a capture of exactly one stone; otherwise
        // recordString stays empty.
        if (placed.lastCaptured >= 0)
            recordString = cellName(placed.lastCaptured);
        sendRemoved(static_cast<std::uint8_t>(3 - color), placed.captured);
    }
    return true;
}

bool TaliasRealBoard::inStepTested(int cell, std::uint8_t color, int theWay)
{
    // The previous capture point is set aside so that a refusal can put it back.
    std::string setAside = std::move(recordString);
    recordString.clear();
    if (pos_.color[cell] != 0) {
        send("1");
        return false;
    }
    // A full copy of the position, so every refusal can roll back captures and merges.
    const Position before = pos_;
    std::string rest;
    const auto ask = [&] {
        try {
            return askRepetition(rest);
        } catch (...) {
            // An exception from the handler also rolls back before it is passed on.
            pos_ = before;
            recordString = setAside;
            throw;
        }
    };
    // A refused move leaves the position and the last capture as they were.
    const auto refuse = [&](std::string message) {
        pos_ = before;
        send(std::move(message));
        recordString = setAside;
        return false;
    };

    const Placement placed = placeStone(cell, color);
    if (placed.lastCaptured >= 0)
        recordString = cellName(placed.lastCaptured);
    if (placed.captured > 0) {
        // Captures in replay are accepted without asking. Otherwise a refusal answers "8 "
        // followed by the handler's text.
        if (theWay == 1) {
            sendRemoved(static_cast<std::uint8_t>(3 - color), placed.captured);
            return true;
        }
        if (!ask())
            return refuse("8 " + rest);
        sendRemoved(static_cast<std::uint8_t>(3 - color), placed.captured);
        isCleared = false;
        return true;
    }
    // Without captures, a group that still has liberties is a normal move; a refusal answers "7 ".
    if (libertiesOfGroupAt(cell) > 0) {
        if (theWay != 1 && !ask())
            return refuse("7 " + rest);
        isCleared = false;
        return true;
    }

    const int stones = stonesOfGroupAt(cell);
    // A suicide of one stone answers "3". A larger suicide under RuleType 0 answers "1". Both are
    // refused.
    if (stones == 1 || RuleType == 0) {
        send(stones == 1 ? "3" : "1");
        pos_ = before;
        return false;
    }
    // Under other rules a multi-stone suicide is played: "4", the own group is taken off, then
    // "5". The removal is reported with the mover's own colour.
    send("4");
    removeGroup(pos_.root[cell]);
    send("5");
    if (theWay != 1 && !ask()) {
        pos_ = before;
        send("5");
        recordString = setAside;
        return false;
    }
    sendRemoved(color, stones);
    isCleared = false;
    return true;
}

bool TaliasRealBoard::inStepCheck(int x, int y, int inColor, int theWay)
{
    // Rows from kPassRow to kMarkerRowV are accepted without a board test.
    if (y >= kPassRow && y <= kMarkerRowV)
        return true;
    if (!onBoard(x, y) || (inColor != 1 && inColor != 2))
        return false;
    const int cell = cellOf(x, y);
    if (pos_.color[cell] != 0)
        return false;

    // Restore puts the saved position back on every return and on exceptions, so the check never
    // changes the board or recordString.
    const Position before = pos_;
    struct Restore {
        Position& pos;
        const Position& saved;
        ~Restore() { pos = saved; }
    } restore{pos_, before};

    std::string rest;
    const Placement placed = placeStone(cell, static_cast<std::uint8_t>(inColor));
    if (placed.captured > 0)
        return theWay == 1 || askRepetition(rest);
    // Replay under RuleType 0 skips the suicide test, as inStep does.
    if (theWay == 1 && RuleType == 0)
        return true;
    if (libertiesOfGroupAt(cell) > 0)
        return theWay == 1 || askRepetition(rest);
    if (stonesOfGroupAt(cell) == 1 || RuleType == 0)
        return false;
    // The owner is asked about the position the suicide leaves, the one inStep would ask about.
    removeGroup(pos_.root[cell]);
    return theWay == 1 || askRepetition(rest);
}

std::vector<std::pair<int, int>> TaliasRealBoard::HandicapPoints(int boardSize, int count)
{
    // Nothing is returned for boards of 9 or less, for counts outside 1 to 9, or for 5 or more
    // stones on an even board, which has no centre point.
    if (boardSize <= 9 || count < 1 || count > 9 || (count >= 5 && boardSize % 2 == 0))
        return {};
    // Pairs are (row, column) as playHandicap reads them. On 19 lines a is 3, b is 15 and m is 9.
    // For example, 3 stones give (15,15), (3,3), (3,15), and 5 stones give the four corners plus
    // (9,9).
    const int a = 3;
    const int b = boardSize - 4;
    const int m = boardSize / 2;
    std::vector<std::pair<int, int>> points = {{b, b}, {a, a}};
    if (count == 1)
        points.resize(1);
    if (count >= 3)
        points.push_back({a, b});
    if (count >= 4)
        points.push_back({b, a});
    if (count >= 6) {
        points.push_back({m, a});
        points.push_back({m, b});
    }
    if (count >= 8) {
        points.push_back({b, m});
        points.push_back({a, m});
    }
    if (count == 5 || count == 7 || count == 9)
        points.push_back({m, m});
    return points;
}

bool TaliasRealBoard::playHandicap(int count, int inColor)
{
    // Order matters: a small board and 5 or more stones on an even board answer "1" and fail,
    // while a count outside 1 to 9 succeeds and places nothing.
    if (size_ <= 9) {
        send("1");
        return false;
    }
    if (count < 1 || count > 9) {
        isCleared = false;
        return true;
    }
    if (count >= 5 && size_ % 2 == 0) {
        send("1");
        return false;
    }
    if (inColor != 1 && inColor != 2)
        return false;

    // Stones are written over the position without capture tests, then the groups are rebuilt from
    // the colours.
    for (const auto& [row, column] : HandicapPoints(size_, count))
        pos_.color[cellOf(column, row)] = static_cast<std::uint8_t>(inColor);
    rebuildGroups();
    isCleared = false;
    return true;
}

std::string TaliasRealBoard::collectGroup(int cell) const
{
    // Depth first from the given stone, each stone listed before its neighbours, which are taken
    // left, right, up, down.
    const std::uint8_t color = pos_.color[cell];
    std::array<bool, kCells> seen{};
    struct Frame {
        int cell;
        int direction;
    };
    std::vector<Frame> stack{{cell, 0}};
    seen[cell] = true;
    std::string list = cellName(cell);
    const int offsets[4] = {kLeft, kRight, -kStride, kStride};
    // Each frame keeps the next direction to try, which replaces recursion while keeping the
    // listing order of a recursive walk.
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.direction == 4) {
            stack.pop_back();
            continue;
        }
        const int n = top.cell + offsets[top.direction++];
        if (pos_.color[n] == color && !seen[n]) {
            seen[n] = true;
            list += cellName(n);
            stack.push_back({n, 0});
        }
    }
    return list;
}

int TaliasRealBoard::StartRemove(int x, int y)
{
    if (!onBoard(x, y))
        return 0;
    const int cell = cellOf(x, y);
    const std::uint8_t color = pos_.color[cell];
    if (!isStone(color))
        return 0;
    const int stones = stonesOfGroupAt(cell);
    // The group's point list, its colour letter and "|" are appended, so the last removal is the
    // last group in RemovedString.
    RemovedString += collectGroup(cell) + colorLetter(color) + "|";
    removeGroup(pos_.root[cell]);
    // Returns the stone count plus 1000 for black, for example 1002 for two black stones, and 0
    // for an empty or off-board point.
    return stones + (color == 1 ? 1000 : 0);
}

int TaliasRealBoard::restoreGroup(const std::string& group)
{
    const auto color = static_cast<std::uint8_t>(groupIsBlack(group) ? 1 : 2);
    // The colour comes from the group's last letter, and points off this board are skipped.
    forEachGroupPoint(group, size_, [&](int x, int y) { pos_.color[cellOf(x, y)] = color; });
    rebuildGroups();
    return groupCount(group, size_);
}

int TaliasRealBoard::UndoRemove()
{
    // Restores the most recently removed group first.
    std::vector<std::string> groups = splitGroups(RemovedString);
    if (groups.empty()) {
        RemovedString.clear();
        return 0;
    }
    const std::string last = std::move(groups.back());
    groups.pop_back();
    RemovedString = joinGroups(groups);
    return restoreGroup(last);
}

int TaliasRealBoard::UndoRemove(const std::string& inStr)
{
    // Restores the first group whose list holds the point name inStr (such as "D4", without ";").
    // The remaining groups keep their order.
    std::vector<std::string> groups = splitGroups(RemovedString);
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (!groupHoldsPoint(groups[i], inStr))
            continue;
        const std::string group = std::move(groups[i]);
        groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(i));
        RemovedString = joinGroups(groups);
        return restoreGroup(group);
    }
    return 0;
}

int TaliasRealBoard::CheckUndoRemove(const std::string& inStr) const
{
    // The same lookup as UndoRemove(inStr), but nothing is changed.
    for (const auto& group : splitGroups(RemovedString))
        if (groupHoldsPoint(group, inStr))
            return groupCount(group, size_);
    return 0;
}

std::string TaliasRealBoard::UndoRemoveAll()
{
    if (splitGroups(RemovedString).empty()) {
        RemovedString.clear();
        return {};
    }
    int black = 0;
    int white = 0;
    // Each call shortens RemovedString or empties it, so the loop ends. A count above 1000 is
    // black. The result reads, for example, "5$2".
    while (!RemovedString.empty()) {
        const int count = UndoRemove();
        if (count > 1000)
            black += count - 1000;
        else
            white += count;
    }
    return std::to_string(black) + "$" + std::to_string(white);
}

void TaliasRealBoard::OutAreaBoard(TSqureBoard& sBoard, int& BlackMu, int& WhiteMu) const
{
    CopyBoardOut(sBoard);
    BlackMu = 0;
    WhiteMu = 0;
    std::vector<std::pair<int, int>> stack;
    std::vector<std::pair<int, int>> region;
    // Each empty region is flood-filled once, in column-major order. A region touching only black
    // becomes 10 and adds to BlackMu, one touching only white becomes 20, and every other region
    // becomes 30.
    for (int column = 0; column < size_; ++column) {
        for (int row = 0; row < size_; ++row) {
            if (sBoard[row][column] != 0)
                continue;
            bool black = false;
            bool white = false;
            bool other = false;
            region.clear();
            stack.assign(1, {row, column});
            // Points are marked 255 while the region is open; regions are re-marked below.
            sBoard[row][column] = 255;
            while (!stack.empty()) {
                const auto [r, c] = stack.back();
                stack.pop_back();
                region.push_back({r, c});
                const std::pair<int, int> around[4] = {{r, c - 1}, {r, c + 1}, {r - 1, c}, {r + 1, c}};
                for (const auto& [nr, nc] : around) {
                    if (nr < 0 || nc < 0 || nr >= size_ || nc >= size_)
                        continue;
                    const std::uint8_t value = sBoard[nr][nc];
                    if (value == 0) {
                        sBoard[nr][nc] = 255;
                        stack.push_back({nr, nc});
                    } else if (value == 1) {
                        black = true;
                    } else if (value == 2) {
                        white = true;
                    } else if (value != 255) {
                        other = true;
                    }
                }
            }
            std::uint8_t mark = 30;
            if (black && !white && !other) {
                mark = 10;
                BlackMu += static_cast<int>(region.size());
            } else if (white && !black && !other) {
                mark = 20;
                WhiteMu += static_cast<int>(region.size());
            }
            for (const auto& [r, c] : region)
                sBoard[r][c] = mark;
        }
    }
    // Points of removed groups get 60 added (black) or 120 (white) on top of their region mark.
    // For example, a removed white stone inside black territory reads 130, and its point is also
    // counted in BlackMu.
    for (const auto& group : splitGroups(RemovedString)) {
        const int add = groupIsBlack(group) ? 60 : 120;
        forEachGroupPoint(group, size_, [&](int x, int y) {
            sBoard[y][x] = static_cast<std::uint8_t>(sBoard[y][x] + add);
        });
    }
}

bool TaliasRealBoard::isConsistent() const
{
    // The stored groups are compared with ones freshly rebuilt from the colours. Roots may differ,
    // so the comparison uses counts at each side's own root.
    TaliasRealBoard fresh(size_);
    for (int cell = 0; cell < kCells; ++cell)
        fresh.pos_.color[cell] = pos_.color[cell];
    fresh.rebuildGroups();
    for (int cell = 0; cell < kCells; ++cell) {
        const int x = cell % kStride - 1;
        const int y = cell / kStride - 1;
        const std::uint8_t color = pos_.color[cell];
        if (!onBoard(x, y)) {
            if (color != kEdge)
                return false;
            continue;
        }
        if (color == 0)
            continue;
        if (!isStone(color))
            return false;
        const int root = pos_.root[cell];
        const int freshRoot = fresh.pos_.root[cell];
        if (pos_.color[root] != color || pos_.root[root] != root)
            return false;
        if (pos_.stones[root] != fresh.pos_.stones[freshRoot] ||
            pos_.liberties[root] != fresh.pos_.liberties[freshRoot])
            return false;
        // Neighbours of one colour share a root, and the stone list of a root is exactly its group.
        for (int n : {cell + kLeft, cell + kRight, cell - kStride, cell + kStride})
            if (pos_.color[n] == color && pos_.root[n] != root)
                return false;
        if (cell == root) {
            int count = 0;
            int s = cell;
            do {
                // The count bound stops a next chain that never returns to the root.
                if (pos_.root[s] != root || ++count > kCells)
                    return false;
                s = pos_.next[s];
            } while (s != cell);
            if (count != pos_.stones[root])
                return false;
        }
    }
    return true;
}

}  // namespace records
