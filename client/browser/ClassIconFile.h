#pragma once
// The class file "studentbook/localIcon.txt": one line per class the client has seen, eight fields
// separated by a blank (class id, icon name, update stamp, folder id, children, show position, frame
// count, class name), in code page 936 with CR LF line ends. It lets the catalogue show a folder without
// the server and tells which tile pictures are already in the data folder. Lines are kept as UTF-8 text
// in memory; only the main thread reads and writes the file.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "client/services/BaseDataStructure.h"

namespace client {

// Largest class file read; bytes past it are not read.
constexpr std::size_t kMaxClassIconFile = std::size_t{16} << 20;

// Every icon name the server has listed in this run, with what it said about the class.
using ShownIconMap = std::map<std::string, TDynamicClassData>;

// The lines of the file at path (UTF-8, without line ends, empty lines left out); none when it is missing.
std::vector<std::string> ReadClassIconFile(const std::string& path);
// Writes bytes as the whole file at path through a new file beside it, so a reader never sees half a
// file; makes the folder when missing. False when it cannot be written (the old file then stays).
bool ReplaceFileContents(const std::string& path, const std::string& bytes);

// Replaces the file through a new file beside it; false when it cannot be written.
bool WriteClassIconFile(const std::string& path, const std::vector<std::string>& lines);

// An icon name usable as a file name of the data folder: one plain name component, no blanks or control
// characters, no "." or "..".
bool IsPlainIconName(std::string_view name);
// The item can be written as a line that reads back the same: its first seven fields are not empty and
// hold no blank, and its icon name is plain.
bool IsRecordableClass(const TClassIconItem& item);

// The item's line; control characters of the name become blanks.
std::string ClassIconLineOf(const TClassIconItem& item);

// The eight fields of a line. Missing fields read as empty, the folder id as "0" and the frame count as
// "1"; the class name is the rest of the line, so names holding blanks come back whole.
struct ClassIconFields {
    std::string ClassId, IconName, UpdateTime, ParentId = "0", ChildrenCount, ShowPosition, AniCount = "1", ClassName;
};
ClassIconFields ReadClassIconFields(std::string_view line);

// The class of a line: counts converted in order, a count that is no number leaving it and those after
// it at 0, a missing one taking its default; no address.
std::unique_ptr<TClassIconItem> ClassIconItemFromLine(std::string_view line);

// Compares the server's classes with the lines: a class without a line of its id and icon name, or
// whose stamp differs (a stamp that is no whole number counts as different), is to be fetched; a class
// whose stamp matches but whose counts or name differ has its line rewritten in place. Returns copies
// of the classes to fetch, in list order.
std::vector<std::unique_ptr<TClassIconItem>> CollectIconsToUpdate(std::vector<std::string>& lines,
                                                                  const std::vector<std::unique_ptr<TClassIconItem>>& items);

// Puts the item's line in place of the first line of its class id, or appends it.
void UpdateLocalIconLine(std::vector<std::string>& lines, const TClassIconItem& item);

// The stamp of a class whose picture could not be fetched: no server stamp equals it, so the next load
// fetches the picture again, while the line keeps the class in the catalogue (shown by its name).
inline constexpr const char* kRefetchStamp = "-1";
// The item's line with the re-fetch stamp.
std::string FailedPictureLineOf(const TClassIconItem& item);

// The class file's lines held in memory while pictures arrive, each class found through an index by its
// id (the first line of an id is the one replaced), so a batch of classes costs no file or list pass per
// class.
class ClassIconLines {
public:
    ClassIconLines() = default;
    explicit ClassIconLines(std::vector<std::string> lines);

    const std::vector<std::string>& lines() const { return lines_; }
    // The item's line in place of its class's line, or appended.
    void update(const TClassIconItem& item);
    // The same with the re-fetch stamp, for a class whose picture failed.
    void updateFailed(const TClassIconItem& item);
    // Hands the lines over and leaves this empty.
    std::vector<std::string> take();

private:
    void put(const std::string& classId, std::string line);

    std::vector<std::string> lines_;
    std::unordered_map<std::string, std::size_t> byClassId_;
};

// The classes of folder parentId from the lines (top-level classes, recorded with folder "0", belong to
// the root folder), limited to icon names of shown when given, in ascending show position (equal
// positions keep file order).
std::vector<std::unique_ptr<TClassIconItem>> IconListFromLines(const std::vector<std::string>& lines,
                                                               const std::string& parentId, const ShownIconMap* shown);

// The classes of the reply's "items" in reply order, each icon name recorded in shown, which is made at
// the first class a reply names: an empty or malformed reply leaves it as it was, so a later offline
// fallback still shows every class of the folder. Text that is no JSON object gives nothing; an entry
// without a key or with a count that is no whole number ends the list there; entries that could not be
// written to the class file (an icon name that is no plain file name, fields with blanks) are left out.
std::vector<std::unique_ptr<TClassIconItem>> ParseClassList(const std::string& text, std::optional<ShownIconMap>& shown);

// The picture of a class in the data folder: icon name + ".dat" for an animated picture (frame count
// above 1), else ".png".
std::string ClassPictureFileName(const TClassIconItem& item);
std::string ClassPicturePath(const TClassIconItem& item);

}  // namespace client
