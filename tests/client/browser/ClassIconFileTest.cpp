#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/browser/ClassGrid.h"
#include "client/browser/ClassIconFile.h"
#include "platform/core/Stream.h"
#include "platform/core/TextCodec.h"
#include "tests/support/TempDir.h"

using namespace client;

namespace {

std::unique_ptr<TClassIconItem> item(std::string classId, std::string icon, std::string stamp, std::string name,
                                     int children = 0, int position = 1, int frames = 1, std::string parent = "3")
{
    auto result = std::make_unique<TClassIconItem>();
    result->ClassId = std::move(classId);
    result->IconName = std::move(icon);
    result->UpdateTime = std::move(stamp);
    result->ClassName = std::move(name);
    result->ParentId = std::move(parent);
    result->ChildrenCount = children;
    result->ShowPosition = position;
    result->AniCount = frames;
    result->DownloadUri = "http://127.0.0.1/icons/";
    return result;
}

std::vector<std::string> classIds(const std::vector<std::unique_ptr<TClassIconItem>>& list)
{
    std::vector<std::string> ids;
    for (const auto& entry : list)
        ids.push_back(entry->ClassId);
    return ids;
}

}  // namespace

TEST(ClassIconFile, LinesReadBackWithDefaultsAndWholeNames)
{
    // Short lines take folder "0" and one frame; a name with blanks comes back whole.
    auto shortLine = ClassIconItemFromLine("7 icon_7 100");
    EXPECT_EQ(shortLine->ParentId, "0");
    EXPECT_EQ(shortLine->ChildrenCount, 0);
    EXPECT_EQ(shortLine->AniCount, 1);
    auto named = ClassIconItemFromLine("7 icon_7 100 3 0 4 2 Go for  beginners ");
    EXPECT_EQ(named->ClassName, "Go for  beginners");
    EXPECT_EQ(named->ShowPosition, 4);
    EXPECT_EQ(named->AniCount, 2);
    // A count that is no number zeroes it and the counts after it; the line is still taken.
    auto damaged = ClassIconItemFromLine("7 icon_7 100 3 x 4 2 name");
    EXPECT_EQ(damaged->ChildrenCount, 0);
    EXPECT_EQ(damaged->ShowPosition, 0);
    EXPECT_EQ(damaged->AniCount, 0);
    EXPECT_EQ(damaged->ClassName, "name");
    // Control characters of a name never split the line.
    auto withBreak = item("8", "icon_8", "5", "two\r\nlines");
    EXPECT_EQ(ClassIconLineOf(*withBreak), "8 icon_8 5 3 0 1 1 two  lines");
}

TEST(ClassIconFile, PlainIconNamesOnly)
{
    for (const char* bad : {"", "..", ".", "../x", "a/b", "a\\b", "a b", "c:x", "a\tb"})
        EXPECT_FALSE(IsPlainIconName(bad)) << bad;
    for (const char* good : {"icon_10", "图标", "a.b"})
        EXPECT_TRUE(IsPlainIconName(good)) << good;
}

TEST(ClassIconFile, CollectIconsToUpdateFetchesNewAndChangedAndRewritesRenamed)
{
    std::vector<std::string> lines = {
        "1 same 100 3 0 1 1 Same",
        "2 stamp 100 3 0 2 1 Stamp",
        "3 renamed 100 3 0 3 1 Old name",
        "4 badstamp 1x 3 0 4 1 Bad",
    };
    std::vector<std::unique_ptr<TClassIconItem>> reply;
    reply.push_back(item("1", "same", "100", "Same", 0, 1));
    reply.push_back(item("2", "stamp", "101", "Stamp", 0, 2));
    reply.push_back(item("3", "renamed", "100", "New name", 0, 3));
    reply.push_back(item("4", "badstamp", "100", "Bad", 0, 4));
    reply.push_back(item("5", "fresh", "100", "Fresh", 0, 5));
    // Another class with an icon name already listed has a picture of its own to fetch.
    reply.push_back(item("6", "same", "100", "Twin", 0, 6));

    const auto fetch = CollectIconsToUpdate(lines, reply);
    EXPECT_EQ(classIds(fetch), (std::vector<std::string>{"2", "4", "5", "6"}));
    EXPECT_EQ(lines[0], "1 same 100 3 0 1 1 Same");
    EXPECT_EQ(lines[1], "2 stamp 100 3 0 2 1 Stamp") << "left for the picture thread";
    EXPECT_EQ(lines[2], "3 renamed 100 3 0 3 1 New name");
    EXPECT_EQ(lines.size(), 4u);

    // The picture thread's update replaces a class's line or adds one.
    UpdateLocalIconLine(lines, *fetch[0]);
    UpdateLocalIconLine(lines, *fetch[2]);
    EXPECT_EQ(lines[1], "2 stamp 101 3 0 2 1 Stamp");
    EXPECT_EQ(lines.back(), "5 fresh 100 3 0 5 1 Fresh");

    // A class whose picture failed keeps (or gets) a line that the next comparison fetches again.
    ClassIconLines held(lines);
    held.updateFailed(*fetch[1]);
    held.updateFailed(*fetch[3]);
    lines = held.take();
    EXPECT_EQ(lines[3], "4 badstamp -1 3 0 4 1 Bad");
    EXPECT_EQ(lines.back(), "6 same -1 3 0 6 1 Twin");
    EXPECT_EQ(lines.size(), 6u);
    EXPECT_EQ(classIds(CollectIconsToUpdate(lines, reply)), (std::vector<std::string>{"4", "6"}));
}

TEST(ClassIconFile, FolderFromLinesIsFilteredAndSorted)
{
    const std::vector<std::string> lines = {
        "1 a 1 3 0 5 1 A", "2 b 1 3 0 1 1 B", "3 c 1 10 0 0 1 C", "4 d 1 3 2 3 1 D", "5 ../e 1 3 0 0 1 E",
        "6 f 1 0 0 9 1 F",
    };
    // Top-level classes come with folder "0" and show in the root folder.
    EXPECT_EQ(classIds(IconListFromLines(lines, "3", nullptr)), (std::vector<std::string>{"2", "4", "1", "6"}));
    ShownIconMap shown;
    shown["a"] = {};
    shown["d"] = {};
    EXPECT_EQ(classIds(IconListFromLines(lines, "3", &shown)), (std::vector<std::string>{"4", "1"}));
    EXPECT_EQ(classIds(IconListFromLines(lines, "10", nullptr)), (std::vector<std::string>{"3"}));
}

TEST(ClassIconFile, FileRoundTripsInCodePage936)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("studentbook/localIcon.txt");
    EXPECT_TRUE(ReadClassIconFile(path).empty());
    ASSERT_TRUE(WriteClassIconFile(path, {"1 a 1 3 0 1 1 围棋入门", "2 b 1 3 0 2 1 B"}));
    const auto bytes = platform::readWholeFile(path);
    EXPECT_EQ(bytes.toString(), platform::utf8ToCp936("1 a 1 3 0 1 1 围棋入门\r\n2 b 1 3 0 2 1 B\r\n"));
    EXPECT_EQ(ReadClassIconFile(path), (std::vector<std::string>{"1 a 1 3 0 1 1 围棋入门", "2 b 1 3 0 2 1 B"}));
}

TEST(ClassListReply, ItemsInReplyOrderUntilAFaultAndUnsafeNamesLeftOut)
{
    // Replies that name no class leave the map unmade, so the offline fallback is not narrowed to nothing.
    std::optional<ShownIconMap> shown;
    for (const char* bad : {"", "not json", "[]", R"({"items":3})", R"({"nothing":[]})", R"({"items":[]})", R"({"items":[{}]})"}) {
        EXPECT_TRUE(ParseClassList(bad, shown).empty()) << bad;
        EXPECT_FALSE(shown.has_value()) << bad;
    }
    const std::string reply = R"({"items":[
        {"icon":"a","uri":"http://h/i/","updatetime":1,"classid":11,"name":"A","parentid":3,"has":0,"seq":2,"anicount":1},
        {},
        {"icon":"../../x","uri":"http://h/i/","updatetime":1,"classid":12,"name":"X","parentid":3,"has":0,"seq":1,"anicount":1},
        {"icon":"b","uri":"http://h/i/","updatetime":2,"classid":13,"name":"B b","parentid":3,"has":4,"seq":1,"anicount":3},
        {"icon":"c","uri":"http://h/i/","updatetime":2,"classid":14,"name":"C","parentid":3,"has":"x","seq":1,"anicount":1},
        {"icon":"d","uri":"http://h/i/","updatetime":2,"classid":15,"name":"D","parentid":3,"has":0,"seq":1,"anicount":1}]})";
    const auto list = ParseClassList(reply, shown);
    EXPECT_EQ(classIds(list), (std::vector<std::string>{"11", "13"}));
    EXPECT_EQ(list[1]->ClassName, "B b");
    EXPECT_EQ(list[1]->ChildrenCount, 4);
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->size(), 2u);
    EXPECT_EQ(shown->at("b").ChildrenCount, 4);
    EXPECT_EQ(ClassPictureFileName(*list[0]), "a.png");
    EXPECT_EQ(ClassPictureFileName(*list[1]), "b.dat");

    // A value nested as deep as the server likes ends the list without being written out.
    const std::string deep = std::string(R"({"items":[{"icon":"a","uri":"u","updatetime":)") + std::string(100000, '[') +
                             std::string(100000, ']') + R"(,"classid":1,"name":"A","parentid":3,"has":0,"seq":1,"anicount":1}]})";
    EXPECT_TRUE(ParseClassList(deep, shown).empty());
}

TEST(ClassGrid, TileSizesGapsAndPaging)
{
    // At the design size the tiles fill the width: the gaps round down to nothing and are widened to 10.
    const float designShelf = 592.0f / 908 * 110;
    ClassGrid grid = ClassGrid::compute(592, 474, designShelf);
    EXPECT_FLOAT_EQ(grid.viewWid, 197);
    EXPECT_NEAR(grid.colDif, 0.25, 1e-4);
    auto rects = grid.tileRects(4);
    ASSERT_EQ(rects.size(), 4u);
    EXPECT_FLOAT_EQ(rects[0].width(), 177);
    EXPECT_FLOAT_EQ(rects[0].left, 10);
    EXPECT_FLOAT_EQ(rects[1].left, 197);
    EXPECT_NEAR(rects[3].top, 2 * (grid.rowDif + 10) + 177, 1e-3);

    // A wider area: the height limits the tiles and the gaps stay.
    grid = ClassGrid::compute(900, 474, 0);
    EXPECT_FLOAT_EQ(grid.viewWid, 237);
    grid = ClassGrid::compute(900, 474, 900.0f / 908 * 110);
    EXPECT_FLOAT_EQ(grid.viewWid, 180);
    EXPECT_FLOAT_EQ(grid.colDif, 90);
    rects = grid.tileRects(6);
    EXPECT_FLOAT_EQ(rects[5].left, 3 * 90 + 2 * 180);
    EXPECT_FLOAT_EQ(grid.shelfTop(rects[0]), rects[0].bottom - grid.shelfHeight / 3);

    EXPECT_EQ(ClassPageCount(0), 1);
    EXPECT_EQ(ClassPageCount(6), 1);
    EXPECT_EQ(ClassPageCount(7), 2);
    EXPECT_EQ(ClampPage(5, 7), 1);
    EXPECT_EQ(ClampPage(-1, 7), 0);
}
