#include "client/services/BaseDataStructure.h"

#include <algorithm>
#include <limits>
#include <typeinfo>

#include <nlohmann/json.hpp>

namespace client {

namespace {

char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

template <typename Target>
Target& sameClassOr(TPersistent& Dest, const TPersistent& source)
{
    auto* target = dynamic_cast<Target*>(&Dest);
    if (target == nullptr || typeid(Dest) != typeid(Target))
        throw EAssignError("Cannot assign a " + std::string(typeid(source).name()) + " to a " +
                           std::string(typeid(Dest).name()));
    return *target;
}

const nlohmann::json& member(const nlohmann::json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end())
        throw ItemReadError(std::string("class list entry without \"") + key + "\"");
    return *found;
}

// A string member's value; another value's JSON text without its first and last character.
std::string textOf(const nlohmann::json& object, const char* key)
{
    const auto& value = member(object, key);
    if (value.is_string())
        return value.get<std::string>();
    const std::string text = value.dump();
    return text.size() >= 2 ? text.substr(1, text.size() - 2) : std::string();
}

// The member's JSON text as it stands (a number's digits; a string keeps its quotes).
std::string jsonTextOf(const nlohmann::json& object, const char* key)
{
    return member(object, key).dump();
}

// A whole number within 32 bits, written as a JSON number.
std::int32_t countOf(const nlohmann::json& object, const char* key)
{
    const auto& value = member(object, key);
    if (value.is_number_integer()) {
        if (value.is_number_unsigned()) {
            const auto number = value.get<std::uint64_t>();
            if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
                return static_cast<std::int32_t>(number);
        } else {
            const auto number = value.get<std::int64_t>();
            if (number >= std::numeric_limits<std::int32_t>::min() && number <= std::numeric_limits<std::int32_t>::max())
                return static_cast<std::int32_t>(number);
        }
    }
    throw ItemReadError(std::string("class list entry: \"") + key + "\" is not a whole number: " + value.dump());
}

}  // namespace

void TPersistent::AssignTo(TPersistent& Dest) const
{
    throw EAssignError("Cannot assign a " + std::string(typeid(*this).name()) + " to a " +
                       std::string(typeid(Dest).name()));
}

TPlayTypeEnum PlayTypeFromText(std::string_view text)
{
    if (text == "2")
        return TPlayTypeEnum::tpSound;
    if (text == "3")
        return TPlayTypeEnum::tpNone;
    return TPlayTypeEnum::tpVideo;
}

int PlayTypeNumber(TPlayTypeEnum playType)
{
    switch (playType) {
    case TPlayTypeEnum::tpSound:
        return 2;
    case TPlayTypeEnum::tpNone:
        return 3;
    case TPlayTypeEnum::tpVideo:
        break;
    }
    return 1;
}

bool CaseInsensitiveLess::operator()(std::string_view a, std::string_view b) const
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return lowerAscii(x) < lowerAscii(y); });
}

const std::string& SharedText::none()
{
    static const std::string none;
    return none;
}

void TChapterSourceItem::AssignTo(TPersistent& Dest) const
{
    auto& target = sameClassOr<TChapterSourceItem>(Dest, *this);
    target.SourceName = SourceName;
    target.Size = Size;
    target.Uri = Uri;
    target.Version = Version;
    target.NeedUpdate = NeedUpdate;
}

TSingleChapterItem::TSingleChapterItem(std::int32_t srcCount)
{
    if (srcCount < 0 || srcCount > kMaxSources)
        throw std::length_error("chapter with " + std::to_string(srcCount) + " sources");
    FSrcArray.resize(static_cast<std::size_t>(srcCount));
    FSrcCount = srcCount;
}

const TChapterSourceItem& TSingleChapterItem::GetChapterSource(std::int32_t index) const
{
    if (index < 0 || index >= FSrcCount)
        throw std::out_of_range("source " + std::to_string(index) + " of a chapter with " + std::to_string(FSrcCount));
    return FSrcArray[static_cast<std::size_t>(index)];
}

TChapterSourceItem& TSingleChapterItem::GetChapterSource(std::int32_t index)
{
    return const_cast<TChapterSourceItem&>(std::as_const(*this).GetChapterSource(index));
}

void TSingleChapterItem::SetChapterSource(std::int32_t index, const TChapterSourceItem& source)
{
    source.AssignTo(GetChapterSource(index));
}

void TSingleChapterItem::AssignTo(TPersistent& Dest) const
{
    auto& target = sameClassOr<TSingleChapterItem>(Dest, *this);
    if (&target == this)
        return;
    target.ClassId = ClassId;
    target.ChapterId = ChapterId;
    target.ChapterName = ChapterName;
    target.PlayType = PlayType;
    target.ExerciseSrcName = ExerciseSrcName;
    target.FSrcArray.assign(static_cast<std::size_t>(FSrcCount), TChapterSourceItem{});
    target.FSrcCount = FSrcCount;
    for (std::int32_t i = 0; i < FSrcCount; ++i)
        GetChapterSource(i).AssignTo(target.GetChapterSource(i));
}

std::string ExerciseSourceOf(const TSingleChapterItem& item)
{
    constexpr std::string_view kExtension = ".exercise";
    for (std::int32_t i = item.SourceCount() - 1; i >= 0; --i) {
        const std::string& name = item.GetChapterSource(i).SourceName;
        const std::size_t dot = name.find_last_of("./\\");
        if (dot == std::string::npos || name[dot] != '.')
            continue;
        const std::string_view extension = std::string_view(name).substr(dot);
        if (!CaseInsensitiveLess{}(extension, kExtension) && !CaseInsensitiveLess{}(kExtension, extension))
            return name;
    }
    return {};
}

void TClassIconItem::ReadFromJSON(const nlohmann::json& childJSON)
{
    if (!childJSON.is_object() || childJSON.empty())
        return;
    IconName = textOf(childJSON, "icon");
    DownloadUri = textOf(childJSON, "uri");
    UpdateTime = jsonTextOf(childJSON, "updatetime");
    ClassId = jsonTextOf(childJSON, "classid");
    ClassName = textOf(childJSON, "name");
    ParentId = jsonTextOf(childJSON, "parentid");
    ChildrenCount = countOf(childJSON, "has");
    ShowPosition = countOf(childJSON, "seq");
    AniCount = countOf(childJSON, "anicount");
}

void TClassIconItem::AssignTo(TPersistent& Dest) const
{
    auto& target = sameClassOr<TClassIconItem>(Dest, *this);
    target.IconName = IconName;
    target.DownloadUri = DownloadUri;
    target.UpdateTime = UpdateTime;
    target.ClassId = ClassId;
    target.ClassName = ClassName;
    target.ParentId = ParentId;
    target.ShowPosition = ShowPosition;
    target.ChildrenCount = ChildrenCount;
    target.AniCount = AniCount;
}

}  // namespace client
