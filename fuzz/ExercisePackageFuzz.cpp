// Reads arbitrary bytes the ways the practice screen reads its inputs: as an exercise package whose
// problem list names problem entries that are loaded into a problem record, as a problem list, as an
// SGF or record-file problem, and as a board message or choice text. The first byte picks the way.
// Nothing may crash or throw anything but the loaders' own errors; lists stay within their cap and
// loaded records stay on the boards the rules model covers.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>
#include <string>
#include <string_view>

#include "client/study/ExercisePackage.h"
#include "client/study/PracticeMessages.h"
#include "fuzz/RecordChecks.h"
#include "records/zipPackage.h"

namespace {

using fuzzchecks::require;

void loadProblem(const std::string& name, platform::MemoryStream& bytes)
{
    records::fordead::TAliasQipu record;
    try {
        client::practice::LoadProblemRecord(name, bytes, record);
    } catch (const std::exception&) {
        return;
    }
    require(record.BoardSize >= 1 && record.BoardSize <= 21);
    fuzzchecks::checkTree(record);
}

void readPackage(std::span<const std::uint8_t> bytes)
{
    records::tZipRecord package;
    try {
        package.loadFromBytes(bytes, "fuzz.exercise", std::size_t{16} << 20, 1);
    } catch (const records::PackageError&) {
        return;
    }
    platform::MemoryStream list;
    if (!package.LoadFileFromPackage(client::practice::ProblemListEntry("1"), list))
        return;
    const auto names = client::practice::ReadProblemList(list.toString());
    require(names.size() <= client::practice::kMaxProblems);
    std::size_t loaded = 0;
    for (const std::string& name : names) {
        require(!name.empty());
        platform::MemoryStream entry;
        if (!package.LoadFileFromPackage(name, entry))
            continue;
        loadProblem(name, entry);
        if (++loaded == 4)
            break;
    }
}

void readMessage(std::string_view text)
{
    client::practice::BoardState state;
    state.choiceText = std::string(text.substr(0, text.size() / 2));
    state.comment = std::string(text.substr(text.size() / 2));
    (void)client::practice::judgeBoardMessage(std::string(text), state);
    state.choiceText.clear();
    const auto outcome = client::practice::judgeBoardMessage(std::string(text), state);
    require(!outcome.move || outcome.move->size() >= 3);
    if (const auto question = client::practice::ParseChoiceText(std::string(text))) {
        require(question->options.size() <= 4);
        if (const auto right = question->rightIndex())
            require(*right >= 1 && *right <= static_cast<int>(question->options.size()));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::span<const std::uint8_t> bytes(data + 1, size - 1);
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    switch (data[0] % 5) {
    case 0:
        readPackage(bytes);
        break;
    case 1:
        for (const std::string& name : client::practice::ReadProblemList(text))
            require(!name.empty());
        break;
    case 2: {
        platform::MemoryStream sgf(bytes);
        loadProblem("fuzz.sgf", sgf);
        break;
    }
    case 3: {
        platform::MemoryStream file(bytes);
        loadProblem("fuzz.qp", file);
        break;
    }
    default:
        readMessage(text);
        break;
    }
    return 0;
}
