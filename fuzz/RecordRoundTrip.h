#pragma once
// Loading record file bytes into both variants, and the save-and-load round trip the record file
// targets check.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/RecordChecks.h"
#include "platform/core/Base64.h"
#include "platform/core/Stream.h"
#include "records/MoveText.h"
#include "records/RecordText.h"
#include "records/TAliasQipu.h"

namespace fuzzchecks {

// Loads bytes with LoadFromStream; false when the load threw one of the errors a damaged file gives.
template <typename Q>
bool loadRecordBytes(Q& record, std::span<const std::uint8_t> bytes)
{
    platform::MemoryStream stream(bytes);
    try {
        record.LoadFromStream(stream);
        return true;
    } catch (const platform::StreamError&) {
    } catch (const platform::Base64Error&) {
    } catch (const records::ConversionError&) {
    } catch (const std::out_of_range&) {
    }
    return false;
}

template <typename Q>
std::vector<std::uint8_t> savedBytes(Q& record)
{
    platform::MemoryStream stream;
    record.SaveToStream(stream);
    const auto bytes = stream.bytes();
    return {bytes.begin(), bytes.end()};
}

// The record text of saved bytes up to its moves, and its moves.
inline std::pair<std::string, std::string> splitSaved(const std::vector<std::uint8_t>& saved)
{
    const std::string text = records::readRecordFile(saved).text;
    const std::size_t steps = text.find("<Steps>");
    require(steps != std::string::npos);
    return {text.substr(0, steps), text.substr(steps)};
}

// Loads bytes into a record of variant Q and checks it; then saves it and loads and saves it twice
// more. What the record file adds to the move text (header, board, link, setup node, drawing data)
// must come back unchanged from the second save on; the move text itself is the move-text parser's
// business and is compared only to decide whether the drawing data must match too.
template <typename Q>
void loadAndRoundTrip(std::span<const std::uint8_t> bytes)
{
    Q record;
    record.OnSendOut = [](std::string& msg) { require(msg == "0"); };
    if (!loadRecordBytes(record, bytes))
        return;
    checkTree(record);
    (void)record.SaveToString();

    // What the record writes always loads; only a number inside the moves that the move text reads
    // differently the second time may still fail to convert.
    Q second;
    try {
        platform::MemoryStream saved(savedBytes(record));
        second.LoadFromStream(saved);
    } catch (const records::ConversionError&) {
        return;
    }
    checkTree(second);
    const std::vector<std::uint8_t> secondSave = savedBytes(second);
    Q third;
    try {
        platform::MemoryStream saved(secondSave);
        third.LoadFromStream(saved);
    } catch (const records::ConversionError&) {
        return;
    }
    const std::vector<std::uint8_t> thirdSave = savedBytes(third);
    const auto [secondHead, secondMoves] = splitSaved(secondSave);
    const auto [thirdHead, thirdMoves] = splitSaved(thirdSave);
    require(secondHead == thirdHead);
    if (secondMoves == thirdMoves)
        require(secondSave == thirdSave);
}

}  // namespace fuzzchecks
