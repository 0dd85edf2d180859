#pragma once
// The chapter list's dealings with the server's list and the chapter database, apart from its screen:
// reading the list of one class, telling whether a stored chapter is outdated, and the grid the tiles
// stand in.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/services/BaseDataStructure.h"
#include "platform/gui/Geometry.h"

namespace client {

struct ChapterListReply {
    std::string classId;  // the "classid" of the reply; empty when it has none
    std::vector<std::unique_ptr<TSingleChapterItem>> chapters;
};

// Most memory the chapter items of one reply may hold. A small reply can list very many sources; the
// list ends before the package that would take it past this.
constexpr std::size_t kMaxChapterListMemory = std::size_t{32} << 20;

// One chapter item per entry of a chapter's "package" array, in reply order. "name", "size" and
// "version" are texts "[v1#v2#...]"; every source shares the entry's one "uri". A failure (a missing
// key, an id or size that is no number, a size or version list shorter than the names, an element that
// is no object, a package past the memory budget) ends the list there; empty objects are skipped. Text
// that is no JSON object gives nothing.
ChapterListReply ParseChapterList(const std::string& text);

// True when the stored copy of the server's chapter is outdated: another source count (no source
// marked), or sources whose size or version differ, which get NeedUpdate set; every other source of
// server has its mark cleared. False for another class or chapter.
bool ChapterNeedsUpdate(TSingleChapterItem& server, const TSingleChapterItem& stored);

// The tile grid of the chapter list for a frame of width x height (design 788 x 565).
struct ChapterGrid {
    static constexpr float kDesignWidth = 788;
    static constexpr float kDesignHeight = 565;
    static constexpr int kRows = 2;
    static constexpr int kColumns = 3;
    static constexpr int kPerPage = kRows * kColumns;

    float firstRowX = 0, firstRowY = 0, secondRowX = 0, secondRowY = 0;
    float viewWid = 0, viewHei = 0;
    float showWid = 0, dif = 0;
    float scaleX = 1, scaleY = 1;

    static ChapterGrid compute(float width, float height);
    // Where tile index (0..5) of a page stands.
    platform::gui::RectF tileRect(int index) const;
};

// Pages a list of count entries fills, six a page (none for an empty list).
int ChapterPageCount(std::size_t count);

}  // namespace client
