// Counting at the end of a game: groups marked dead and put back at the host's request, the dead-stone
// counters, the area totals and their overlay, and one point per dead group for the play board.
//
// Dead marks belong to the position they were made on: whatever replaces that position (navigation,
// taking back, emptying, a new board size, another shown position or frame) first puts the dead groups
// back and takes their stones off the counters, so marks and counters always agree.

#include <string>
#include <vector>

#include "boardview/BoardCore.h"
#include "records/Coordinates.h"
#include "records/MoveText.h"

namespace boardview {

namespace {

// The "D16" form of a point given as two coordinate letters; empty when they name no point.
std::string decimalPoint(std::string_view letters)
{
    if (letters.size() < 2)
        return {};
    const int column = records::CorStrToNum(letters[0]);
    const int row = records::CorStrToNum(letters[1]);
    if (column == 0 || row == 0)
        return {};
    return records::pointName(column, row);
}

// Column and row (from 1) of a "D16" point: the trailing digits are the row, the letter before them the
// column. False when the text is no such point.
bool parseDecimalPoint(std::string_view text, int& column, int& row)
{
    text = records::trimText(text);
    std::size_t digits = 0;
    while (digits < text.size() && text[text.size() - 1 - digits] >= '0' && text[text.size() - 1 - digits] <= '9')
        ++digits;
    if (digits == 0 || digits > 2 || digits == text.size())
        return false;
    column = records::CorStrToNum(text[text.size() - digits - 1]);
    row = 0;
    for (char c : text.substr(text.size() - digits))
        row = row * 10 + (c - '0');
    return column != 0 && row != 0;
}

// The two numbers of a "<black>$<white>" text; false without a "$".
bool splitTotals(const std::string& text, int& black, int& white)
{
    const std::size_t dollar = text.find('$');
    if (dollar == std::string::npos)
        return false;
    const auto number = [](std::string_view part) {
        part = records::trimText(part);
        try {
            return part.empty() ? 0 : records::parseDecimal(part);
        } catch (const records::ConversionError&) {
            return 0;
        }
    };
    black = number(std::string_view(text).substr(0, dollar));
    white = number(std::string_view(text).substr(dollar + 1));
    return true;
}

}  // namespace

template <Variant V>
void BoardCore<V>::DoRemove(std::uint8_t theway, const std::string& inStep)
{
    const std::string point(records::trimText(inStep));
    switch (theway) {
    case 0: {
        int black = 0;
        int white = 0;
        if (!splitTotals(UndoRemoveAll(), black, white))
            return;
        SetBlackDead(FBlackDead - black);
        SetWhiteDead(FWhiteDead - white);
        break;
    }
    case 1: {
        const int g = RemoveDead(decimalPoint(point));
        if (g >= 1001)
            SetBlackDead(FBlackDead + g - 1000);
        else
            SetWhiteDead(FWhiteDead + g);
        break;
    }
    case 2: {
        const int g = UndoRemove(decimalPoint(point));
        if (g >= 1001)
            SetBlackDead(FBlackDead - (g - 1000));
        else
            SetWhiteDead(FWhiteDead - g);
        break;
    }
    default:
        break;
    }
    int black = 0;
    int white = 0;
    CountAreas(black, white);
    send("CALCCH " + std::to_string(black) + " " + std::to_string(white));
}

template <Variant V>
int BoardCore<V>::RemoveDead(const std::string& inStep)
{
    int column = 0;
    int row = 0;
    if (!parseDecimalPoint(inStep, column, row))
        return 0;
    const int count = selfBoard->StartRemove(column - 1, row - 1);
    if (count != 0)
        SelfDraw();
    return count;
}

template <Variant V>
int BoardCore<V>::UndoRemove()
{
    const int count = selfBoard->UndoRemove();
    if (count != 0)
        SelfDraw();
    return count;
}

template <Variant V>
int BoardCore<V>::UndoRemove(const std::string& inStr)
{
    int column = 0;
    int row = 0;
    // The rules model names points with upper-case letters.
    if (!parseDecimalPoint(inStr, column, row))
        return 0;
    const int count = selfBoard->UndoRemove(records::pointName(column, row));
    if (count != 0)
        SelfDraw();
    return count;
}

template <Variant V>
std::string BoardCore<V>::UndoRemoveAll()
{
    std::string text = selfBoard->UndoRemoveAll();
    if (!text.empty())
        SelfDraw();
    return text;
}

template <Variant V>
void BoardCore<V>::CountAreas(int& BlackMu, int& WhiteMu)
{
    tmpSqure = records::TSqureBoard(static_cast<std::size_t>(FBoardSize),
                                    records::TSingleLine(static_cast<std::size_t>(FBoardSize), 0));
    selfBoard->OutAreaBoard(tmpSqure, BlackMu, WhiteMu);
    tmpSqure.clear();
}

template <Variant V>
void BoardCore<V>::DrawOutArea(int& BlackMu, int& WhiteMu)
{
    OutArea = true;
    CountAreas(BlackMu, WhiteMu);
    SelfDraw();
    OutArea = false;
}

template <Variant V>
void BoardCore<V>::restoreDeadGroups(bool report)
{
    if (!CanUnRemove())
        return;
    int black = 0;
    int white = 0;
    splitTotals(selfBoard->UndoRemoveAll(), black, white);
    if (report) {
        SetBlackDead(FBlackDead - black);
        SetWhiteDead(FWhiteDead - white);
    } else {
        FBlackDead -= black;
        FWhiteDead -= white;
    }
}

template <Variant V>
std::string BoardCore<V>::setDeadString(const std::string& instr, int method)
    requires(V == Variant::Play)
{
    if (instr.size() < 2 || (method != 1 && method != 2))
        return {};
    const int n = FBoardSize;
    // The listed points of the asked colour, in input order, each once.
    std::vector<std::pair<int, int>> points;
    std::vector<char> listed(static_cast<std::size_t>(n * n), 0);
    for (std::size_t i = 0; i + 2 <= instr.size(); i += 2) {
        const int column = records::CorStrToNum(instr[i]);
        const int row = records::CorStrToNum(instr[i + 1]);
        if (column < 1 || row < 1 || column > n || row > n || selfBoard->stoneAt(column - 1, row - 1) != method)
            continue;
        char& mark = listed[static_cast<std::size_t>((row - 1) * n + column - 1)];
        if (mark)
            continue;
        mark = 1;
        points.push_back({column, row});
    }
    std::string result;
    std::vector<std::pair<int, int>> pending;
    for (const auto& [column, row] : points) {
        char& mark = listed[static_cast<std::size_t>((row - 1) * n + column - 1)];
        if (mark != 1)
            continue;
        // The first point left starts a group; its listed neighbours, and theirs, join it.
        mark = 2;
        result += records::CorNumToStr(column) + records::CorNumToStr(row) + ";";
        pending.assign(1, {column, row});
        while (!pending.empty()) {
            const auto [c, r] = pending.back();
            pending.pop_back();
            for (const auto& [dc, dr] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
                const int nc = c + dc;
                const int nr = r + dr;
                if (nc < 1 || nr < 1 || nc > n || nr > n)
                    continue;
                char& next = listed[static_cast<std::size_t>((nr - 1) * n + nc - 1)];
                if (next == 1) {
                    next = 2;
                    pending.push_back({nc, nr});
                }
            }
        }
    }
    return result;
}

#define AMBER_BOARD_COUNTING(V)                                               \
    template void BoardCore<V>::DoRemove(std::uint8_t, const std::string&);   \
    template int BoardCore<V>::RemoveDead(const std::string&);                \
    template int BoardCore<V>::UndoRemove();                                  \
    template int BoardCore<V>::UndoRemove(const std::string&);                \
    template std::string BoardCore<V>::UndoRemoveAll();                       \
    template void BoardCore<V>::CountAreas(int&, int&);                       \
    template void BoardCore<V>::DrawOutArea(int&, int&);                      \
    template void BoardCore<V>::restoreDeadGroups(bool);

AMBER_BOARD_COUNTING(Variant::Problem)
AMBER_BOARD_COUNTING(Variant::Play)
template std::string BoardCore<Variant::Play>::setDeadString(const std::string&, int);

}  // namespace boardview
