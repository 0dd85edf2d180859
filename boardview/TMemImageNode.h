#pragma once
// One entry of the board's position-image cache: a position text and the grid it shows.

#include <cstdint>
#include <string>

#include "records/BasicClass.h"

namespace boardview {

class TMemImageNode {
public:
    // An empty entry.
    TMemImageNode() = default;

    // With a key: when it equals inStr and the stored grid has BZ lines, copies the stored grid into
    // OutBoard and answers true; otherwise changes nothing and answers false. Without a key: takes
    // inStr as the key and the BZ by BZ grid OutBoard as the stored grid, and answers false.
    bool makeNode(const std::string& inStr, int BZ, records::TSqureBoard& OutBoard);

    int size() const { return selfBZ; }

    std::string puStr;
    records::TSqureBoard memImage;

private:
    std::int32_t selfBZ = 0;
};

}  // namespace boardview
