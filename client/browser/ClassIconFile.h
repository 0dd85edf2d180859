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

// The classes of folder parentId from the lines (top-level classes, recorded with folder "0", belong to
// the root folder), limited to icon names of shown when given, in ascending show position (equal
// positions keep file order).
std::vector<std::unique_ptr<TClassIconItem>> IconListFromLines(const std::vector<std::string>& lines,
                                                               const std::string& parentId, const ShownIconMap* shown);

// The classes of the reply's "items" in reply order, each icon name recorded in shown. Text that is no
// JSON object gives nothing; an entry without a key or with a count that is no whole number ends the
// list there; entries that could not be written to the class file (an icon name that is no plain file
// name, fields with blanks) are left out.
std::vector<std::unique_ptr<TClassIconItem>> ParseClassList(const std::string& text, ShownIconMap& shown);

// The picture of a class in the data folder: icon name + ".dat" for an animated picture (frame count
// above 1), else ".png".
std::string ClassPictureFileName(const TClassIconItem& item);
std::string ClassPicturePath(const TClassIconItem& item);

}  // namespace client
