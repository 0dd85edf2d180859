// Numbers arbitrary text as a move text: the fill must stay inside the grid, and the last number must
// be the highest number on it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "records/TNewNumericBoard.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const int boardSize = 1 + data[0] % 21;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    records::TNewNumericBoard grid(boardSize);
    grid.lastNumber = -1;
    grid.writeFromString(text);
    std::int32_t highest = 0;
    for (const auto& row : grid.Board)
        for (std::int32_t v : row)
            highest = std::max(highest, v);
    if (highest != 0 && highest != grid.lastNumber)
        __builtin_trap();
    if (grid.lastNumber < -1 || (grid.lastNumber == -1 && !grid.EqualString.empty()))
        __builtin_trap();
    return 0;
}
