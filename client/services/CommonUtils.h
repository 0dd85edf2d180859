#pragma once
// Module CommonUtils: the small routines every screen of the client uses: cutting texts, inflating
// zlib data, whole-input pattern tests, the information box, the hover zoom of tiles, a delay that keeps
// the screens alive, play-time texts, and picture and list helpers.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/gui/Bitmap.h"
#include "platform/gui/Geometry.h"
#include "platform/gui/ImageList.h"

class QWidget;

namespace platform {
class Stream;
}

namespace client {

// text without the bytes up to 0x20 (blanks, line ends, control characters) at both ends.
std::string_view TrimText(std::string_view text);

// Trims S (every character up to 0x20 at both ends), then cuts the first token before Sep off it: Token
// is that text trimmed and S keeps what follows the separator (untrimmed). Without Sep in S the whole
// of S is the token and S becomes empty; an empty S gives an empty token. Never throws; on failure
// both values stay as they were.
void NextToken(std::string& S, char Sep, std::string& Token) noexcept;

// The pieces of text between separators, in order: "" gives no item, "a" one, "a#" two ("a" and "").
std::vector<std::string> SplitToList(std::string_view text, char separator);

// Most that InflateStream writes; more counts as damaged data.
constexpr std::size_t kMaxInflatedStream = std::size_t{1} << 30;

// Inflates the zlib stream in source (from its start, 2048 bytes at a time) onto target at its
// position. Damaged or cut-off data, or more than maxOut bytes, empties target (size and position 0)
// and reports nothing. Bytes after the end of the zlib stream are ignored.
void InflateStream(platform::Stream& target, platform::Stream& source, std::size_t maxOut = kMaxInflatedStream);

// True when the leftmost non-empty match of pattern in input, or one of its groups, is the whole input.
// Patterns are PCRE with UTF-8 text (\d means the ASCII digits); a pattern that does not compile and
// input that is not UTF-8 give false.
bool IsFullRegexMatch(std::string_view input, std::string_view pattern);

// The modal information box (OK button, information icon); the study screens pass the caption "平台提示".
void ShowInfoBox(const std::string& text, const std::string& caption);

// Where a tile at home (the place it has in its cell) stands when zoomed: 20 further left and up, and
// both sides scaled by (width + 40) / width. A tile without width stays where it is.
platform::gui::RectF ZoomedRect(const platform::gui::RectF& home);

// Hover zoom of a tile: a linear 0.1 s move to ZoomedRect of the tile's place, and back. The tile must
// be a child of the container the zoom may spread into (not of a cell of its own size), raised by its
// owner. Main thread.
void ZoomInControl(QWidget* control);
void ZoomOutControl(QWidget* control);
// Puts a zoomed tile back in its place at once, ending a zoom under way. Main thread.
void ZoomResetControl(QWidget* control);
// A hover zoom of the control is under way.
bool ZoomRunning(const QWidget* control);

// Returns after milliseconds, running the application's events meanwhile (a handler of another event
// may run inside). Main thread.
void DelayWithMessages(int milliseconds);

// "h:m" style play times: with compact set and under an hour, minutes and seconds without leading zeros
// ("1:5"); otherwise hours, minutes and seconds with two digits at least ("00:01:05", "100:00:00").
// Fractions are cut off; negative and undefined times count as 0.
void FormatPlayTime(bool compact, std::string& text, double seconds);

// Puts the first picture of the list's entry at index into bitmap; an index without a picture gives an
// empty bitmap; without a list nothing changes.
void GetImageListBitmap(const platform::gui::ImageList* list, platform::gui::Bitmap& bitmap, int index);

// Copies source into target when there is a source (shared with the installer).
using platform::gui::AssignBitmap;

// A string list whose items may own an object, the form the data items keep their parts in.
template <typename T>
using TObjectStringList = std::vector<std::pair<std::string, std::unique_ptr<T>>>;

// Frees the items' objects and empties the list, and frees the list itself when freeList is set;
// nothing without a list.
template <typename T>
void FreeStringListObjects(std::unique_ptr<TObjectStringList<T>>& list, bool freeList)
{
    if (!list)
        return;
    list->clear();
    if (freeList)
        list.reset();
}

}  // namespace client
