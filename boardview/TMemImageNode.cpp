#include "boardview/TMemImageNode.h"

#include <algorithm>

namespace boardview {

bool TMemImageNode::makeNode(const std::string& inStr, int BZ, records::TSqureBoard& OutBoard)
{
    if (!puStr.empty()) {
        if (puStr != inStr || selfBZ != BZ)
            return false;
        OutBoard = memImage;
        return true;
    }
    selfBZ = BZ;
    puStr = inStr;
    memImage.assign(static_cast<std::size_t>(std::max(BZ, 0)), records::TSingleLine(static_cast<std::size_t>(std::max(BZ, 0)), 0));
    for (std::size_t row = 0; row < memImage.size() && row < OutBoard.size(); ++row)
        for (std::size_t column = 0; column < memImage[row].size() && column < OutBoard[row].size(); ++column)
            memImage[row][column] = OutBoard[row][column];
    return false;
}

}  // namespace boardview
