#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "client/services/BaseDataStructure.h"

using namespace client;

namespace {

TSingleChapterItem twoSourceChapter()
{
    TSingleChapterItem item(2);
    item.ClassId = "12";
    item.ChapterId = "5";
    item.ChapterName = "第一课 定式";
    item.ExerciseSrcName = "b.exercise";
    item.PlayType = TPlayTypeEnum::tpSound;
    item.GetChapterSource(0).SourceName = "a.mCTN";
    item.GetChapterSource(0).Size = 1000;
    item.GetChapterSource(0).Uri = "http://127.0.0.1/a";
    item.GetChapterSource(0).Version = "3";
    item.GetChapterSource(0).NeedUpdate = true;
    item.GetChapterSource(1).SourceName = "b.exercise";
    item.GetChapterSource(1).Size = 20;
    item.GetChapterSource(1).Version = "1.0";
    return item;
}

}  // namespace

TEST(TSingleChapterItem, AssignToMakesAnIndependentDeepCopy)
{
    const TSingleChapterItem original = twoSourceChapter();
    TSingleChapterItem copy(original.SourceCount());
    original.AssignTo(copy);

    EXPECT_EQ(copy.ClassId, "12");
    EXPECT_EQ(copy.ChapterId, "5");
    EXPECT_EQ(copy.ChapterName, "第一课 定式");
    EXPECT_EQ(copy.ExerciseSrcName, "b.exercise");
    EXPECT_EQ(copy.PlayType, TPlayTypeEnum::tpSound);
    ASSERT_EQ(copy.SourceCount(), 2);
    EXPECT_EQ(copy.GetChapterSource(0).SourceName, "a.mCTN");
    EXPECT_EQ(copy.GetChapterSource(0).Size, 1000);
    EXPECT_EQ(copy.GetChapterSource(0).Uri, "http://127.0.0.1/a");
    EXPECT_EQ(copy.GetChapterSource(0).Version, "3");
    EXPECT_TRUE(copy.GetChapterSource(0).NeedUpdate);  // the download relies on the mark surviving
    EXPECT_FALSE(copy.GetChapterSource(1).NeedUpdate);

    copy.GetChapterSource(0).SourceName = "changed";
    copy.ChapterName = "changed";
    EXPECT_EQ(original.GetChapterSource(0).SourceName, "a.mCTN");
    EXPECT_EQ(original.ChapterName, "第一课 定式");
}

TEST(TSingleChapterItem, WithoutSourcesCopiesAndFrees)
{
    TSingleChapterItem empty;
    empty.ChapterId = "7";
    TSingleChapterItem copy(0);
    empty.AssignTo(copy);
    EXPECT_EQ(copy.SourceCount(), 0);
    EXPECT_EQ(copy.ChapterId, "7");
    EXPECT_THROW(copy.GetChapterSource(0), std::out_of_range);
}

TEST(TSingleChapterItem, SourceIndexesAndCountsAreChecked)
{
    TSingleChapterItem item(1);
    EXPECT_THROW(item.GetChapterSource(-1), std::out_of_range);
    EXPECT_THROW(item.GetChapterSource(1), std::out_of_range);
    TChapterSourceItem source;
    source.SourceName = "x";
    item.SetChapterSource(0, source);
    EXPECT_EQ(item.GetChapterSource(0).SourceName, "x");
    EXPECT_THROW(item.SetChapterSource(1, source), std::out_of_range);
    EXPECT_THROW(TSingleChapterItem(-1), std::length_error);
    EXPECT_THROW(TSingleChapterItem(TSingleChapterItem::kMaxSources + 1), std::length_error);
}

TEST(TPersistent, AssigningToAnotherClassRaises)
{
    const TSingleChapterItem chapter = twoSourceChapter();
    TClassIconItem icon;
    TChapterSourceItem source;
    EXPECT_THROW(chapter.AssignTo(icon), EAssignError);
    EXPECT_THROW(icon.AssignTo(source), EAssignError);
    EXPECT_THROW(source.AssignTo(icon), EAssignError);
}

TEST(TClassIconItem, ReadsAClassListEntryAndCopiesIt)
{
    const auto entry = nlohmann::json::parse(R"({"icon":"go_1","uri":"http:\/\/127.0.0.1\/icons\/","updatetime":20240105,
        "classid":12,"name":"围棋\"入门\"","parentid":3,"has":0,"seq":4,"anicount":6})");
    TClassIconItem item;
    item.ReadFromJSON(entry);
    EXPECT_EQ(item.IconName, "go_1");
    EXPECT_EQ(item.DownloadUri, "http://127.0.0.1/icons/");  // escapes are decoded
    EXPECT_EQ(item.UpdateTime, "20240105");
    EXPECT_EQ(item.ClassId, "12");
    EXPECT_EQ(item.ClassName, "围棋\"入门\"");
    EXPECT_EQ(item.ParentId, "3");
    EXPECT_EQ(item.ChildrenCount, 0);
    EXPECT_EQ(item.ShowPosition, 4);
    EXPECT_EQ(item.AniCount, 6);

    TClassIconItem copy;
    item.AssignTo(copy);
    EXPECT_EQ(copy.DownloadUri, item.DownloadUri);
    EXPECT_EQ(copy.ClassName, item.ClassName);
    EXPECT_EQ(copy.ParentId, "3");
    EXPECT_EQ(copy.AniCount, 6);
    EXPECT_EQ(copy.ShowPosition, 4);
}

TEST(TClassIconItem, RefusesEntriesWithMissingOrMalformedValues)
{
    const std::string full =
        R"({"icon":"i","uri":"u","updatetime":1,"classid":2,"name":"n","parentid":3,"has":1,"seq":2,"anicount":0})";
    struct Case {
        const char* from;
        const char* to;
    };
    const Case bad[] = {
        {R"("icon":"i",)", ""},                     // a key missing
        {R"("anicount":0)", R"("anicount0":0)"},    // the last key missing
        {R"("has":1)", R"("has":"1")"},             // a count written as text
        {R"("seq":2)", R"("seq":2.5)"},             // not whole
        {R"("seq":2)", R"("seq":4294967296)"},      // beyond 32 bits
        {R"("has":1)", R"("has":null)"},
    };
    for (const auto& c : bad) {
        std::string text = full;
        text.replace(text.find(c.from), std::string(c.from).size(), c.to);
        TClassIconItem item;
        EXPECT_THROW(item.ReadFromJSON(nlohmann::json::parse(text)), ItemReadError) << text;
    }

    TClassIconItem untouched;
    untouched.IconName = "kept";
    for (const char* nothing : {"{}", "[]", "[1,2]", "null", "5"}) {
        untouched.ReadFromJSON(nlohmann::json::parse(nothing));
        EXPECT_EQ(untouched.IconName, "kept") << nothing;
    }
}

TEST(PlayType, TextsAndNumbersMapInOrder)
{
    EXPECT_EQ(PlayTypeFromText("1"), TPlayTypeEnum::tpVideo);
    EXPECT_EQ(PlayTypeFromText("2"), TPlayTypeEnum::tpSound);
    EXPECT_EQ(PlayTypeFromText("3"), TPlayTypeEnum::tpNone);
    for (const char* other : {"", "0", "4", " 2", "x"})
        EXPECT_EQ(PlayTypeFromText(other), TPlayTypeEnum::tpVideo) << other;
    EXPECT_EQ(PlayTypeNumber(TPlayTypeEnum::tpVideo), 1);
    EXPECT_EQ(PlayTypeNumber(TPlayTypeEnum::tpSound), 2);
    EXPECT_EQ(PlayTypeNumber(TPlayTypeEnum::tpNone), 3);
}

TEST(CaseInsensitiveMap, FindsNamesInAnyLetterCase)
{
    CaseInsensitiveMap<int> map;
    map["Class_12.DAT"] = 1;
    EXPECT_EQ(map.count("class_12.dat"), 1u);
    EXPECT_EQ(map.count("CLASS_12.DAT"), 1u);
    EXPECT_EQ(map.count("class_13.dat"), 0u);
    map["class_12.dat"] = 2;
    EXPECT_EQ(map.size(), 1u);
}
