#pragma once
// ASCII board diagrams for rules tests: one string per row from row 1 (y = 0) down, one character per
// column from column A: '.' empty, 'X' black, 'O' white.

#include <string>
#include <vector>

#include "records/BasicClass.h"
#include "records/Coordinates.h"

namespace testsupport {

using Diagram = std::vector<std::string>;

inline records::TSqureBoard gridFromDiagram(const Diagram& rows)
{
    records::TSqureBoard grid(rows.size(), records::TSingleLine(rows.size(), 0));
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t x = 0; x < rows[y].size() && x < rows.size(); ++x)
            grid[y][x] = rows[y][x] == 'X' ? 1 : rows[y][x] == 'O' ? 2 : 0;
    return grid;
}

// Stones as 'X'/'O'/'.'; any other value as '?'.
inline Diagram diagramFromGrid(const records::TSqureBoard& grid)
{
    Diagram rows;
    for (const auto& line : grid) {
        std::string row;
        for (std::uint8_t v : line)
            row += v == 0 ? '.' : v == 1 ? 'X' : v == 2 ? 'O' : '?';
        rows.push_back(row);
    }
    return rows;
}

// A point name such as "D4" (column letter, row number from 1) as column and row from 0.
struct Point {
    int x;
    int y;
};

inline Point pointFromName(const std::string& name)
{
    return {records::coordinateNumber(name[0]) - 1, std::stoi(name.substr(1)) - 1};
}

}  // namespace testsupport
