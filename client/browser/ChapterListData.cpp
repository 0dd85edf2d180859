#include "client/browser/ChapterListData.h"

#include <algorithm>
#include <charconv>

#include <nlohmann/json.hpp>

#include "client/services/CommonUtils.h"

namespace client {
namespace {

struct ParseEnd {};

const nlohmann::json& member(const nlohmann::json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end())
        throw ParseEnd{};
    return *found;
}

std::string numberText(const nlohmann::json& value)
{
    if (!value.is_number_integer())
        throw ParseEnd{};
    return value.dump();
}

std::string stringOf(const nlohmann::json& value)
{
    if (!value.is_string())
        throw ParseEnd{};
    return value.get<std::string>();
}

// "[a#b#c]" to its values; "[]" gives none.
std::vector<std::string> bracketList(const nlohmann::json& value)
{
    const std::string text = stringOf(value);
    if (text.size() < 2 || text.front() != '[' || text.back() != ']')
        throw ParseEnd{};
    return SplitToList(std::string_view(text).substr(1, text.size() - 2), '#');
}

// Heap bytes behind a string, beyond the string object itself.
std::size_t textMemory(const std::string& text)
{
    return text.capacity() > std::string().capacity() ? text.capacity() + 1 : 0;
}

// The memory an item holds, near enough to keep a budget: the item, its sources and their own texts
// (the shared address is counted by the caller, once).
std::size_t itemMemory(const TSingleChapterItem& item)
{
    std::size_t bytes = sizeof(TSingleChapterItem) + textMemory(item.ClassId) + textMemory(item.ChapterId) +
                        textMemory(item.ChapterName) + textMemory(item.ExerciseSrcName);
    for (std::int32_t i = 0; i < item.SourceCount(); ++i) {
        const TChapterSourceItem& source = item.GetChapterSource(i);
        bytes += sizeof(TChapterSourceItem) + textMemory(source.SourceName) + textMemory(source.Version);
    }
    return bytes;
}

std::int32_t sizeOf(const std::string& text)
{
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0)
        throw ParseEnd{};
    return value;
}

}  // namespace

ChapterListReply ParseChapterList(const std::string& text)
{
    ChapterListReply reply;
    const nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    if (!root.is_object())
        return reply;
    std::size_t spent = 0;
    try {
        reply.classId = numberText(member(root, "classid"));
        const nlohmann::json& items = member(root, "items");
        if (!items.is_array())
            return reply;
        for (const nlohmann::json& chapter : items) {
            if (!chapter.is_object())
                break;
            if (chapter.empty())
                continue;
            const std::string name = stringOf(member(chapter, "name"));
            const std::string id = numberText(member(chapter, "id"));
            const std::string playType = numberText(member(chapter, "playtype"));
            const nlohmann::json& packages = member(chapter, "package");
            if (!packages.is_array())
                throw ParseEnd{};
            for (const nlohmann::json& package : packages) {
                if (!package.is_object())
                    throw ParseEnd{};
                if (package.empty())
                    continue;
                const auto names = bracketList(member(package, "name"));
                const auto sizes = bracketList(member(package, "size"));
                const auto versions = bracketList(member(package, "version"));
                const SharedText uri(stringOf(member(package, "uri")));
                if (sizes.size() < names.size() || versions.size() < names.size() ||
                    names.size() > static_cast<std::size_t>(TSingleChapterItem::kMaxSources))
                    throw ParseEnd{};
                auto item = std::make_unique<TSingleChapterItem>(static_cast<std::int32_t>(names.size()));
                item->ChapterName = name;
                item->ChapterId = id;
                item->ClassId = reply.classId;
                item->PlayType = PlayTypeFromText(playType);
                for (std::size_t i = 0; i < names.size(); ++i) {
                    TChapterSourceItem& source = item->GetChapterSource(static_cast<std::int32_t>(i));
                    source.SourceName = names[i];
                    source.Size = sizeOf(sizes[i]);
                    source.Version = versions[i];
                    source.Uri = uri;
                }
                item->ExerciseSrcName = ExerciseSourceOf(*item);
                // The address is held once however many sources share it.
                const std::size_t cost = itemMemory(*item) + textMemory(uri.str()) + sizeof(std::string);
                if (cost > kMaxChapterListMemory - spent)
                    throw ParseEnd{};
                spent += cost;
                reply.chapters.push_back(std::move(item));
            }
        }
    } catch (const ParseEnd&) {
    } catch (const std::exception&) {
    }
    return reply;
}

bool ChapterNeedsUpdate(TSingleChapterItem& server, const TSingleChapterItem& stored)
{
    if (server.ClassId != stored.ClassId || server.ChapterId != stored.ChapterId)
        return false;
    for (std::int32_t i = 0; i < server.SourceCount(); ++i)
        server.GetChapterSource(i).NeedUpdate = false;
    if (server.SourceCount() != stored.SourceCount())
        return true;
    bool marked = false;
    for (std::int32_t i = 0; i < server.SourceCount(); ++i) {
        TChapterSourceItem& source = server.GetChapterSource(i);
        const TChapterSourceItem& held = stored.GetChapterSource(i);
        if (source.Size != held.Size || source.Version != held.Version) {
            source.NeedUpdate = true;
            marked = true;
        }
    }
    return marked;
}

ChapterGrid ChapterGrid::compute(float width, float height)
{
    ChapterGrid grid;
    grid.scaleX = width / kDesignWidth;
    grid.scaleY = height / kDesignHeight;
    const float s = std::min(grid.scaleX, grid.scaleY);
    grid.firstRowX = grid.secondRowX = 96 * grid.scaleX;
    grid.firstRowY = 115 * grid.scaleY;
    grid.secondRowY = 355 * grid.scaleY;
    grid.viewWid = 191 * s;
    grid.viewHei = 140 * s;
    grid.showWid = 573 * grid.scaleX;
    grid.dif = (grid.showWid - 3 * grid.viewWid) / 4;
    return grid;
}

platform::gui::RectF ChapterGrid::tileRect(int index) const
{
    const int row = index / kColumns;
    const int column = index % kColumns;
    const float x = static_cast<float>(column) * (viewWid + dif) + dif + firstRowX;
    const float y = row == 0 ? firstRowY : secondRowY;
    return platform::gui::RectF::fromSize(x, y, viewWid, viewHei);
}

int ChapterPageCount(std::size_t count)
{
    return static_cast<int>((count + ChapterGrid::kPerPage - 1) / ChapterGrid::kPerPage);
}

}  // namespace client
