#pragma once
// The layout of teaching drawings in a record's drawing data: a block per move (its byte count, then its
// drawings); a drawing is its kind byte, the byte count of its points, then the points as pairs of
// little-endian 32-bit floats.

#include <cstdint>
#include <span>
#include <vector>

#include "records/BasicClass.h"

namespace records {

// Sum over the drawings of 5 + 8 x points; 0 for none.
std::uint32_t GetDrawPointsSize(const std::vector<TDrawPoint>& drawings);

// Appends the drawings to destination in the layout above (without a block byte count).
void WriteDrawPointsToBuffer(const std::vector<TDrawPoint>& drawings, std::vector<std::uint8_t>& destination);

// Decodes the drawings of one block (without its byte count). A drawing that would run past the
// block's end is not read; a drawing without points keeps its entry and reading goes on.
std::vector<TDrawPoint> readDrawPoints(std::span<const std::uint8_t> block);

// Reads the block at offset of the drawing data into drawings. False, with drawings untouched, when
// the block's byte count or its bytes lie outside the data.
bool readDrawingBlock(std::span<const std::uint8_t> data, std::uint32_t offset, std::vector<TDrawPoint>& drawings);

// Appends a block holding the drawings to data and returns its offset; 1 (no block) when the drawings
// take no bytes.
std::uint32_t appendDrawingBlock(const std::vector<TDrawPoint>& drawings, std::vector<std::uint8_t>& data);

}  // namespace records
