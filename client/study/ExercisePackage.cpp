#include "client/study/ExercisePackage.h"

#include <algorithm>
#include <charconv>

#include "client/services/CommonUtils.h"
#include "platform/core/TextCodec.h"
#include "records/SgfImport.h"

namespace client::practice {

namespace {

// Sizes the rules model and the board letters cover.
constexpr int kLargestBoard = 21;

int parseBoardSize(std::string_view text)
{
    text = TrimText(text);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        throw ProblemLoadError("the board size of the SGF header is not a number");
    return value;
}

}  // namespace

std::string ProblemListEntry(const std::string& chapterId)
{
    return "chapter" + chapterId + ".txt";
}

std::vector<std::string> ReadProblemList(std::string_view bytes)
{
    const std::string text = platform::decodeTextFile(bytes);
    std::vector<std::string> names;
    for (const std::string_view line : platform::splitLines(text)) {
        if (line.empty())
            continue;
        if (names.size() == kMaxProblems)
            break;
        names.emplace_back(line);
    }
    return names;
}

bool IsSgfEntry(std::string_view name)
{
    const std::size_t dot = name.find_last_of(".\\/:");
    if (dot == std::string_view::npos || name[dot] != '.')
        return false;
    const std::string_view extension = name.substr(dot + 1);
    constexpr std::string_view kSgf = "SGF";
    return extension.size() == kSgf.size() &&
           std::equal(extension.begin(), extension.end(), kSgf.begin(), [](char a, char b) {
               return (a >= 'a' && a <= 'z' ? static_cast<char>(a - 'a' + 'A') : a) == b;
           });
}

void LoadProblemRecord(const std::string& name, platform::MemoryStream& bytes, records::fordead::TAliasQipu& record)
{
    if (bytes.size() > kMaxProblemBytes)
        throw ProblemLoadError("the problem entry is too large");
    bytes.seek(0);
    if (IsSgfEntry(name)) {
        std::vector<std::string> headers;
        std::string moves;
        records::ImportSgfText(&bytes, headers, moves);
        if (!headers.empty())
            record.BoardSize = parseBoardSize(headers.front());
        if (!moves.empty())
            record.LoadFromString(moves);
    } else if (bytes.size() > 0) {
        record.LoadFromStream(bytes);
    }
    if (record.BoardSize == 0)
        record.BoardSize = 19;
    if (record.BoardSize < 1 || record.BoardSize > kLargestBoard)
        throw ProblemLoadError("the problem's board size lies outside 1 to 21");
}

}  // namespace client::practice
