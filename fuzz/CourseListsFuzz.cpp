// Replies of the class list and the chapter list pages, and lines of the class file: whatever the
// server or the disk holds, every class taken from a reply writes a class file line that reads back the
// same, lines read from any text are safe to compare and rewrite, and chapter lists stay within their
// caps. Input: a selector byte, then the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "client/browser/ChapterListData.h"
#include "client/browser/ClassIconFile.h"

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

std::string expectedName(std::string name)
{
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
    const auto first = name.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    const auto last = name.find_last_not_of(' ');
    return name.substr(first, last - first + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
    case 0: {
        std::optional<client::ShownIconMap> shown;
        const auto list = client::ParseClassList(text, shown);
        check(shown.has_value() == !list.empty());
        std::vector<std::string> lines;
        for (const auto& item : list) {
            check(client::IsRecordableClass(*item));
            check(shown->count(item->IconName) == 1);
            const auto back = client::ClassIconItemFromLine(client::ClassIconLineOf(*item));
            check(back->ClassId == item->ClassId && back->IconName == item->IconName);
            check(back->UpdateTime == item->UpdateTime && back->ParentId == item->ParentId);
            check(back->ChildrenCount == item->ChildrenCount && back->ShowPosition == item->ShowPosition &&
                  back->AniCount == item->AniCount);
            check(back->ClassName == expectedName(item->ClassName));
            client::UpdateLocalIconLine(lines, *item);
        }
        client::CollectIconsToUpdate(lines, list);
        break;
    }
    case 1: {
        std::vector<std::string> lines;
        std::size_t start = 0;
        while (start <= text.size()) {
            const std::size_t end = std::min(text.find('\n', start), text.size());
            lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        const auto fromFile = client::IconListFromLines(lines, "3", nullptr);
        for (std::size_t i = 1; i < fromFile.size(); ++i)
            check(fromFile[i - 1]->ShowPosition <= fromFile[i]->ShowPosition);
        client::CollectIconsToUpdate(lines, fromFile);
        break;
    }
    default: {
        const auto reply = client::ParseChapterList(text);
        for (const auto& chapter : reply.chapters) {
            check(chapter->SourceCount() >= 0 && chapter->SourceCount() <= client::TSingleChapterItem::kMaxSources);
            check(chapter->ClassId == reply.classId);
            for (int i = 0; i < chapter->SourceCount(); ++i)
                check(chapter->GetChapterSource(i).Size >= 0);
            client::TSingleChapterItem copy(chapter->SourceCount());
            chapter->AssignTo(copy);
            check(!client::ChapterNeedsUpdate(copy, *chapter));
        }
        break;
    }
    }
    return 0;
}
