// Loads arbitrary record text, wrapped in a 3000 record file, into a record of each variant; checks the
// tree and the save-and-load round trip; loads the text with LoadFromString too. Input: the record text,
// optionally followed by a zero byte and the file's drawing data.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/RecordRoundTrip.h"
#include "records/RecordText.h"
#include "records/SgfExport.h"

namespace {

template <typename Q>
void loadAsMoveText(std::string_view text)
{
    Q record;
    try {
        record.LoadFromString(text);
    } catch (const records::ConversionError&) {
    }
    fuzzchecks::checkTree(record);
    (void)records::QipuStrToSgf(record.SaveToString(), record.BoardSize);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzchecks::silenceMessages();
    const auto [text, drawings] = fuzzchecks::splitAtZero({reinterpret_cast<const char*>(data), size});

    const std::vector<std::uint8_t> file = records::writeRecordFile(
        records::kRecordFileBase64, {reinterpret_cast<const std::uint8_t*>(drawings.data()), drawings.size()}, text);
    fuzzchecks::loadAndRoundTrip<records::fordead::TAliasQipu>(file);
    fuzzchecks::loadAndRoundTrip<records::forplay::TAliasQipu>(file);
    loadAsMoveText<records::fordead::TAliasQipu>(text);
    loadAsMoveText<records::forplay::TAliasQipu>(text);
    return 0;
}
