#include "records/DrawingData.h"

#include <bit>
#include <limits>

namespace records {
namespace {

void appendUint32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint32_t readUint32(std::span<const std::uint8_t> bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value |= std::uint32_t{bytes[at + i]} << (8 * i);
    return value;
}

}  // namespace

std::uint32_t GetDrawPointsSize(const std::vector<TDrawPoint>& drawings)
{
    std::uint64_t size = 0;
    for (const TDrawPoint& drawing : drawings)
        size += 5 + 8 * std::uint64_t{drawing.Data.size()};
    return size > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                             : static_cast<std::uint32_t>(size);
}

void WriteDrawPointsToBuffer(const std::vector<TDrawPoint>& drawings, std::vector<std::uint8_t>& destination)
{
    for (const TDrawPoint& drawing : drawings) {
        destination.push_back(static_cast<std::uint8_t>(drawing.DrawMethod));
        appendUint32(destination, static_cast<std::uint32_t>(8 * drawing.Data.size()));
        for (const TRealPoint& point : drawing.Data) {
            appendUint32(destination, std::bit_cast<std::uint32_t>(point.x));
            appendUint32(destination, std::bit_cast<std::uint32_t>(point.y));
        }
    }
}

std::vector<TDrawPoint> readDrawPoints(std::span<const std::uint8_t> block)
{
    std::vector<TDrawPoint> drawings;
    std::size_t at = 0;
    while (block.size() - at >= 5) {
        const auto kind = static_cast<TDrawingType>(block[at]);
        const std::uint32_t pointBytes = readUint32(block, at + 1);
        if (pointBytes > block.size() - at - 5)
            break;
        at += 5;
        TDrawPoint drawing;
        drawing.DrawMethod = kind;
        drawing.Data.reserve(pointBytes / 8);
        for (std::uint32_t p = 0; p + 8 <= pointBytes; p += 8) {
            drawing.Data.push_back({std::bit_cast<float>(readUint32(block, at + p)),
                                    std::bit_cast<float>(readUint32(block, at + p + 4))});
        }
        at += pointBytes;
        drawings.push_back(std::move(drawing));
    }
    return drawings;
}

bool readDrawingBlock(std::span<const std::uint8_t> data, std::uint32_t offset, std::vector<TDrawPoint>& drawings)
{
    if (offset > data.size() || data.size() - offset < 4)
        return false;
    const std::uint32_t length = readUint32(data, offset);
    if (length > data.size() - offset - 4)
        return false;
    drawings = readDrawPoints(data.subspan(std::size_t{offset} + 4, length));
    return true;
}

std::uint32_t appendDrawingBlock(const std::vector<TDrawPoint>& drawings, std::vector<std::uint8_t>& data)
{
    const std::uint32_t size = GetDrawPointsSize(drawings);
    if (size == 0 || data.size() > std::numeric_limits<std::uint32_t>::max() - 4 - std::uint64_t{size})
        return 1;
    const auto offset = static_cast<std::uint32_t>(data.size());
    data.reserve(data.size() + 4 + size);
    appendUint32(data, size);
    WriteDrawPointsToBuffer(drawings, data);
    return offset;
}

}  // namespace records
