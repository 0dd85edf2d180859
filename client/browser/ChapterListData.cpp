#include "client/browser/ChapterListData.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "client/services/CommonUtils.h"

namespace client {
namespace {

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

// The values of a text "[v1#v2#...]" one after the other, without copying them; "[]" has none.
class BracketList {
public:
    // False for a text that is not enclosed in brackets.
    bool open(std::string_view text)
    {
        if (text.size() < 2 || text.front() != '[' || text.back() != ']')
            return false;
        rest_ = text.substr(1, text.size() - 2);
        more_ = !rest_.empty();
        return true;
    }
    // How many values the text holds, counted without taking them apart.
    std::size_t count() const { return more_ ? static_cast<std::size_t>(std::count(rest_.begin(), rest_.end(), '#')) + 1 : 0; }
    std::string_view next()
    {
        const std::size_t end = rest_.find('#');
        const std::string_view value = rest_.substr(0, end);
        more_ = end != std::string_view::npos;
        rest_ = more_ ? rest_.substr(end + 1) : std::string_view();
        return value;
    }

private:
    std::string_view rest_;
    bool more_ = false;
};

bool sizeOf(std::string_view text, std::int32_t& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size() && value >= 0;
}

// Reads the reply as it streams past, keeping only what the items need: no tree of the whole reply is
// ever built, values of keys the list does not use are skipped unread, and a package's source lists are
// counted against the memory budget before anything is made of them. So a reply of any shape costs
// about its own size plus the budget.
class ChapterListReader final : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit ChapterListReader(ChapterListReply& reply) : reply_(reply) {}

    // The reply, once the text is read or given up: without a whole-number "classid" it holds nothing.
    void finish()
    {
        if (!classId_) {
            reply_ = ChapterListReply();
            return;
        }
        reply_.classId = *classId_;
        for (auto& item : reply_.chapters)
            item->ClassId = *classId_;
    }

    bool null() override { return scalar(Value::Other); }
    bool boolean(bool) override { return scalar(Value::Other); }
    bool number_integer(number_integer_t value) override
    {
        number_ = std::to_string(value);
        return scalar(Value::Integer);
    }
    bool number_unsigned(number_unsigned_t value) override
    {
        number_ = std::to_string(value);
        return scalar(Value::Integer);
    }
    bool number_float(number_float_t, const string_t&) override { return scalar(Value::Other); }
    bool string(string_t& value) override
    {
        text_ = std::move(value);
        return scalar(Value::Text);
    }
    bool binary(binary_t&) override { return scalar(Value::Other); }
    bool key(string_t& value) override
    {
        key_ = std::move(value);
        return true;
    }
    bool start_object(std::size_t) override { return open(Value::Object); }
    bool start_array(std::size_t) override { return open(Value::Array); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override
    {
        // A reply cut off keeps the chapters read before the cut, not the one it cut.
        if (inChapter_)
            dropChapter();
        return false;
    }

private:
    // What an open object or array is to the list.
    enum class Frame { Root, Items, Chapter, Packages, Package, Skip };
    enum class Value { Integer, Text, Object, Array, Other };
    enum ChapterField { kName, kId, kPlayType, kChapterFields };
    enum PackageField { kNames, kSizes, kVersions, kUri, kPackageFields };

    bool scalar(Value kind)
    {
        if (frames_.empty())
            return false;  // a reply that is no object holds no list
        take(kind);
        return true;
    }

    bool open(Value kind)
    {
        if (frames_.empty()) {
            frames_.push_back(Frame::Root);
            return kind == Value::Object;
        }
        frames_.push_back(take(kind));
        return true;
    }

    bool close()
    {
        const Frame closing = frames_.back();
        frames_.pop_back();
        if (closing == Frame::Package && !ended_)
            finishPackage();
        else if (closing == Frame::Chapter && inChapter_)
            finishChapter();
        return true;
    }

    // A value begins under the key last read; for an object or array, what it is to the list.
    Frame take(Value kind)
    {
        switch (frames_.back()) {
        case Frame::Root:
            if (key_ == "classid")
                classId_ = kind == Value::Integer ? std::optional<std::string>(number_) : std::nullopt;
            else if (key_ == "items" && kind == Value::Array && !ended_)
                return Frame::Items;
            else if (key_ == "items")
                ended_ = true;  // items that are no array hold no chapters
            return Frame::Skip;
        case Frame::Items:
            if (ended_)
                return Frame::Skip;
            if (kind == Value::Object) {
                beginChapter();
                return Frame::Chapter;
            }
            end();  // an element that is no object ends the list
            return Frame::Skip;
        case Frame::Chapter:
            return takeChapterValue(kind);
        case Frame::Packages:
            if (ended_)
                return Frame::Skip;
            if (kind == Value::Object) {
                beginPackage();
                return Frame::Package;
            }
            end();  // so does a package that is no object
            return Frame::Skip;
        case Frame::Package:
            takePackageValue(kind);
            return Frame::Skip;
        case Frame::Skip:
            return Frame::Skip;
        }
        return Frame::Skip;
    }

    Frame takeChapterValue(Value kind)
    {
        if (ended_)
            return Frame::Skip;
        ++chapterKeys_;
        const int field = key_ == "name" ? kName : key_ == "id" ? kId : key_ == "playtype" ? kPlayType : -1;
        if (field >= 0) {
            if (kind != (field == kName ? Value::Text : Value::Integer))
                failChapter();
            else
                chapter_[static_cast<std::size_t>(field)] = field == kName ? std::move(text_) : number_;
        } else if (key_ == "package") {
            if (kind != Value::Array) {
                failChapter();
            } else {
                hasPackages_ = true;
                return Frame::Packages;
            }
        }
        return Frame::Skip;
    }

    void takePackageValue(Value kind)
    {
        if (ended_)
            return;
        ++packageKeys_;
        const int field = key_ == "name" ? kNames : key_ == "size" ? kSizes : key_ == "version" ? kVersions : key_ == "uri" ? kUri : -1;
        if (field < 0)
            return;
        if (kind != Value::Text)
            end();
        else
            package_[static_cast<std::size_t>(field)] = std::move(text_);
    }

    // The list ends here: no more items are made, but "classid" is still looked for. The chapter in hand
    // keeps the items of its earlier packages when its own fields are known.
    void end()
    {
        if (inChapter_ && chapterKnown())
            fillChapter();
        else if (inChapter_)
            dropChapter();
        ended_ = true;
    }

    // A chapter whose own fields are missing or of the wrong kind ends the list without its items.
    void failChapter()
    {
        dropChapter();
        ended_ = true;
    }

    void beginChapter()
    {
        inChapter_ = true;
        chapterFirst_ = reply_.chapters.size();
        unchargedEnd_ = chapterFirst_;
        chapterKeys_ = 0;
        hasPackages_ = false;
        chapter_ = {};
    }

    bool chapterKnown() const
    {
        return std::all_of(chapter_.begin(), chapter_.end(), [](const auto& field) { return field.has_value(); });
    }

    // Gives the chapter's items its name, id and play type. Items made before those were read had their
    // copies of them left out of the budget: the list ends before one that would pass it now.
    void fillChapter()
    {
        for (std::size_t i = chapterFirst_; i < reply_.chapters.size(); ++i) {
            if (i < unchargedEnd_) {
                if (chapterTextMemory() > kMaxChapterListMemory - spent_) {
                    reply_.chapters.resize(i);
                    ended_ = true;
                    break;
                }
                spent_ += chapterTextMemory();
            }
            TSingleChapterItem& item = *reply_.chapters[i];
            item.ChapterName = *chapter_[kName];
            item.ChapterId = *chapter_[kId];
            item.PlayType = PlayTypeFromText(*chapter_[kPlayType]);
        }
        inChapter_ = false;
    }

    void dropChapter()
    {
        reply_.chapters.resize(std::min(reply_.chapters.size(), chapterFirst_));
        inChapter_ = false;
    }

    void finishChapter()
    {
        if (ended_)
            return;
        if (chapterKeys_ == 0)  // an empty object is skipped
            inChapter_ = false;
        else if (!chapterKnown() || !hasPackages_)
            failChapter();
        else
            fillChapter();
    }

    void beginPackage()
    {
        packageKeys_ = 0;
        package_ = {};
    }

    void finishPackage()
    {
        if (packageKeys_ == 0)
            return;  // an empty object is skipped
        BracketList names, sizes, versions;
        if (!package_[kNames] || !package_[kSizes] || !package_[kVersions] || !package_[kUri] ||
            !names.open(*package_[kNames]) || !sizes.open(*package_[kSizes]) || !versions.open(*package_[kVersions])) {
            end();
            return;
        }
        // Counted before anything is taken apart: a text of millions of "#" is refused for its count.
        const std::size_t count = names.count();
        // What the item will hold at least: its sources, their texts and the chapter's (filled later).
        const std::size_t least = sizeof(TSingleChapterItem) + count * sizeof(TChapterSourceItem) +
                                  package_[kNames]->size() + package_[kVersions]->size() + package_[kUri]->size();
        if (count > static_cast<std::size_t>(TSingleChapterItem::kMaxSources) || sizes.count() < count ||
            versions.count() < count || least > kMaxChapterListMemory - spent_) {
            end();
            return;
        }
        auto item = std::make_unique<TSingleChapterItem>(static_cast<std::int32_t>(count));
        const SharedText uri(std::move(*package_[kUri]));
        for (std::int32_t i = 0; i < item->SourceCount(); ++i) {
            TChapterSourceItem& source = item->GetChapterSource(i);
            source.SourceName = names.next();
            source.Version = versions.next();
            source.Uri = uri;
            if (!sizeOf(sizes.next(), source.Size)) {
                end();
                return;
            }
        }
        item->ExerciseSrcName = ExerciseSourceOf(*item);
        // The address is held once however many sources share it; the chapter's texts, once they are
        // read, are counted with the item that will hold copies of them.
        const bool known = chapterKnown();
        const std::size_t cost = itemMemory(*item) + textMemory(uri.str()) + sizeof(std::string) + (known ? chapterTextMemory() : 0);
        if (cost > kMaxChapterListMemory - spent_) {
            end();
            return;
        }
        spent_ += cost;
        reply_.chapters.push_back(std::move(item));
        if (!known)
            unchargedEnd_ = reply_.chapters.size();
    }

    // What copies of the chapter's name and id cost an item.
    std::size_t chapterTextMemory() const
    {
        std::size_t bytes = 0;
        for (const auto* field : {&chapter_[kName], &chapter_[kId]})
            bytes += *field ? (*field)->size() + 1 : 0;
        return bytes;
    }

    ChapterListReply& reply_;
    std::vector<Frame> frames_;
    std::string key_;
    std::string text_;
    std::string number_;
    std::optional<std::string> classId_;
    bool ended_ = false;
    std::size_t spent_ = 0;

    bool inChapter_ = false;
    std::size_t chapterFirst_ = 0;
    std::size_t unchargedEnd_ = 0;  // items up to here were made before the chapter's texts were read
    std::size_t chapterKeys_ = 0;
    bool hasPackages_ = false;
    std::array<std::optional<std::string>, kChapterFields> chapter_;

    std::size_t packageKeys_ = 0;
    std::array<std::optional<std::string>, kPackageFields> package_;
};

}  // namespace

ChapterListReply ParseChapterList(const std::string& text)
{
    ChapterListReply reply;
    ChapterListReader reader(reply);
    try {
        nlohmann::json::sax_parse(text, &reader);
    } catch (const std::exception&) {
        return {};
    }
    reader.finish();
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
