#pragma once
// Module BaseDataStructure: the plain data objects that the class list, the chapter list, the chapter
// download, the chapter database and the study screens hand to each other, the enumerations they
// share and the tile event. The skin item lives in TSingleBMPSourceItem.h.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/Stream.h"
#include "records/zipPackage.h"

namespace client {

// Common base of everything a TNotifyClick may name as its sender: data items, tiles, download threads.
class TObject {
public:
    virtual ~TObject() = default;
};

// Raised when an item is assigned to an object of another class.
class EAssignError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Base of the items that copy themselves into a fresh object of their own class.
class TPersistent : public TObject {
public:
    // Deep copy into Dest; throws EAssignError when Dest is of another class.
    virtual void AssignTo(TPersistent& Dest) const;
};

// The tiles' and the chapter download's event: the sender (an item, a tile, or none) and a status word.
using TNotifyClick = std::function<void(TObject* Sender, std::string& Msg)>;

enum class TPlayTypeEnum : std::uint8_t { tpVideo, tpSound, tpNone };
enum class TDownloadStatusEnum : std::uint8_t { deNone, deUnDownload, deDownloaded };
enum class TDownloadTypeEnum : std::uint8_t { dtUpdate, dtDownload };

// "1", "2", "3" (server lists and the chapter table) to tpVideo, tpSound, tpNone; any other text tpVideo.
TPlayTypeEnum PlayTypeFromText(std::string_view text);
// 1, 2 or 3.
int PlayTypeNumber(TPlayTypeEnum playType);

// ASCII letters compared without regard to case, the way the caches and the skin look names up.
struct CaseInsensitiveLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

// A name to object list whose names are looked up without regard to letter case.
template <typename T>
using CaseInsensitiveMap = std::map<std::string, T, CaseInsensitiveLess>;

// A text that copies share instead of duplicating: every source of a chapter package carries the
// package's one address, so a list of many sources holds it once. Reads as a plain string.
class SharedText {
public:
    SharedText() = default;
    SharedText(std::string text) : text_(std::make_shared<const std::string>(std::move(text))) {}
    SharedText(const char* text) : SharedText(std::string(text)) {}

    const std::string& str() const { return text_ ? *text_ : none(); }
    operator const std::string&() const { return str(); }
    bool empty() const { return str().empty(); }

    friend bool operator==(const SharedText& a, const SharedText& b) { return a.str() == b.str(); }
    friend bool operator==(const SharedText& a, const std::string& b) { return a.str() == b; }
    friend bool operator==(const SharedText& a, const char* b) { return a.str() == b; }
    friend std::ostream& operator<<(std::ostream& out, const SharedText& text) { return out << text.str(); }

private:
    static const std::string& none();
    std::shared_ptr<const std::string> text_;
};

// One file of a chapter.
class TChapterSourceItem : public TPersistent {
public:
    std::string SourceName;  // as the server lists it
    std::int32_t Size = 0;   // full size in bytes
    SharedText Uri;          // the package's address, shared with the package's other sources
    std::string Version;     // compared as text
    bool NeedUpdate = false; // the stored copy is outdated

    void AssignTo(TPersistent& Dest) const override;
};

// One chapter with a fixed number of sources.
class TSingleChapterItem : public TPersistent {
public:
    // Largest number of sources an item takes; a larger count is refused rather than allocated.
    static constexpr std::int32_t kMaxSources = 100000;

    // An item with srcCount empty sources; throws std::length_error outside 0..kMaxSources.
    explicit TSingleChapterItem(std::int32_t srcCount = 0);

    std::string ClassId;
    std::string ChapterId;
    std::string ChapterName;
    std::string ExerciseSrcName;  // the source holding the practice problems; empty when none
    TPlayTypeEnum PlayType = TPlayTypeEnum::tpVideo;

    std::int32_t SourceCount() const { return FSrcCount; }
    // The source at index (0 .. SourceCount - 1); throws std::out_of_range otherwise.
    const TChapterSourceItem& GetChapterSource(std::int32_t index) const;
    TChapterSourceItem& GetChapterSource(std::int32_t index);
    void SetChapterSource(std::int32_t index, const TChapterSourceItem& source);

    // Copies ids, name, play type, exercise name and every source (NeedUpdate included) into Dest,
    // which takes this item's source count.
    void AssignTo(TPersistent& Dest) const override;

private:
    std::vector<TChapterSourceItem> FSrcArray;
    std::int32_t FSrcCount = 0;
};

// The chapter's exercise package: the last source whose file extension is ".exercise" in any letter
// case; empty when there is none. The server's chapter list and the chapter table read it alike.
std::string ExerciseSourceOf(const TSingleChapterItem& item);

class ItemReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One entry of the class list (a class or a folder).
class TClassIconItem : public TPersistent {
public:
    std::string IconName;
    std::string DownloadUri;
    std::string UpdateTime;
    std::string ClassId;
    std::string ClassName;
    std::string ParentId;
    std::int32_t ShowPosition = 0;   // "seq"
    std::int32_t ChildrenCount = 0;  // "has": 0 for a class
    std::int32_t AniCount = 0;       // frames of the tile picture; below 2 a still picture

    // Fills the item from one object of the class list reply; an object without members (or a value
    // that is no object) changes nothing. Throws ItemReadError when a key is missing or a count is not
    // a whole number; the item may then be partly filled.
    void ReadFromJSON(const nlohmann::json& childJSON);

    void AssignTo(TPersistent& Dest) const override;
};

// What the class list keeps per icon name from the server's list.
class TDynamicClassData : public TObject {
public:
    std::int32_t ShowPosition = 0;
    std::int32_t ChildrenCount = 0;
};

// One file queued by the chapter download.
class TSingleDownloadItem : public TObject {
public:
    std::string ClassID;     // the chapter's class
    std::string ParentID;    // the chapter the file belongs to
    std::string ParentName;  // the chapter's name
    std::string SourceName;
    std::string Version;        // the source's version: a part left for another is not resumed
    std::int32_t StartPos = 0;  // bytes already held
    std::int32_t Size = 0;      // full size
    std::string Uri;
    std::string SavePath;  // full local path
    // The bytes held so far; the download drops it once the file is saved.
    std::unique_ptr<platform::MemoryStream> FileStream = std::make_unique<platform::MemoryStream>();
    TDownloadTypeEnum DownloadType = TDownloadTypeEnum::dtDownload;
};

// Base of the package caches: loaded packages by file name, owned.
class TBaseManager : public TObject {
public:
    // The loaded package for the file name of packagePath.
    virtual records::tZipRecord& GetZipRecord(const std::string& packagePath) = 0;

protected:
    CaseInsensitiveMap<std::unique_ptr<records::tZipRecord>> FDatSourceManager;
};

}  // namespace client
