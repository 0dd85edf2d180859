// Loads arbitrary move text into a record of each variant, checks the tree it built, and walks, writes
// and edits it. Input: the move text, optionally followed by a zero byte and drawing data.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/RecordChecks.h"
#include "records/MoveText.h"
#include "records/TAliasQipu.h"

namespace {

using fuzzchecks::checkTree;

template <typename Q>
void exercise(std::string_view text, std::string_view drawingData)
{
    Q record;
    record.DrawingDataStream.assign(drawingData.begin(), drawingData.end());
    try {
        record.CurrentStep = record.ParseContent(text);
    } catch (const records::ConversionError&) {
        record.CurrentStep = nullptr;
    }
    checkTree(record);
    const std::string written = record.Content()->SGFStr();
    for (int code : {-5, -2, -7, -3, -4, -6, -1, -2})
        record.GotoStep(code);
    (void)record.GetToCurrent(false);
    record.AddStep(4, 4, 1);
    record.AddCurrentGraph("ADD");
    record.Undo();
    record.GetRefNum();
    checkTree(record);

    Q reread;
    try {
        reread.ParseContent(written);
    } catch (const records::ConversionError&) {
        // A value such as a handicap digit that never was one stays what it was.
    }
    checkTree(reread);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzchecks::silenceMessages();
    const auto [text, drawingData] = fuzzchecks::splitAtZero({reinterpret_cast<const char*>(data), size});

    exercise<records::fordead::TAliasQipu>(text, drawingData);
    exercise<records::forplay::TAliasQipu>(text, drawingData);

    std::string rest(text);
    try {
        while (!records::CutStepStr(rest).empty()) {
        }
    } catch (const records::ConversionError&) {
    }
    (void)records::RemoveAllTags(text);
    for (auto variant : {records::Variant::Problem, records::Variant::Play}) {
        const records::ConvertedMoveText converted = records::ConvertOldVariations(text, variant);
        records::forplay::TAliasQipu record;
        try {
            record.ParseContent(converted.text);
        } catch (const records::ConversionError&) {
        }
    }
    return 0;
}
