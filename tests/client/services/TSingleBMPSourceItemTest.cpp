#include <gtest/gtest.h>

#include <string>

#include "client/services/TSingleBMPSourceItem.h"
#include "platform/core/TextCodec.h"
#include "tests/client/services/SkinFixture.h"

using namespace client;

namespace {

struct Skin {
    records::tZipRecord package;
    TSingleBMPSourceItem item;
};

// The item is read from a package the test keeps alive alongside it.
std::unique_ptr<Skin> readSkin(const fixtures::PackageWriter& writer)
{
    auto skin = std::make_unique<Skin>();
    skin->package = skinfixture::load(writer);
    skin->item.ReadConfig(skin->package, "config.txt");
    return skin;
}

std::unique_ptr<Skin> readSkin(const std::string& config)
{
    return readSkin(skinfixture::skinPackage(config, {{"bg.png", skinfixture::png(4, 3)},
                                                      {"a1.png", skinfixture::png(40, 10)},
                                                      {"a2.png", skinfixture::png(30, 10)}}));
}

}  // namespace

TEST(TSingleBMPSourceItem, ReadsPicturesStripsAndValues)
{
    const auto skin = readSkin(
        "ChapterBoard`bg.png\r\n"
        "titleangle`-12\r\n"
        "titlecolor`3\r\n"
        "needsubmit`1\r\n"
        "animation`2`a1.png`4`a2.png`3\r\n");
    const auto& item = skin->item;
    const auto* board = item.GetBitmapByName("chapterboard", 0);  // looked up in any letter case
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->width(), 4);
    EXPECT_EQ(board->height(), 3);
    EXPECT_EQ(item.TitleAngle(), -12);
    EXPECT_EQ(item.TitleColorPos(), 3);
    EXPECT_TRUE(item.NeedSubmit());
    ASSERT_EQ(item.AnimationSoureCount(), 2);
    const auto* first = item.GetAnimationBitmpItem("animation", 0);
    const auto* second = item.GetAnimationBitmpItem("animation", 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->AnimationBitmap.width(), 40);
    EXPECT_EQ(first->AnimationCount, 4);
    EXPECT_EQ(second->AnimationBitmap.width(), 30);
    EXPECT_EQ(second->AnimationCount, 3);

    EXPECT_EQ(item.GetAnimationBitmpItem("animation", 2), nullptr);
    EXPECT_EQ(item.GetAnimationBitmpItem("animation", -1), nullptr);
    EXPECT_EQ(item.GetAnimationBitmpItem("chapterboard", 0), nullptr);
    EXPECT_EQ(item.GetBitmapByName("animation", 0), nullptr);
    EXPECT_EQ(item.GetBitmapByName("playboard", 0), nullptr);
    EXPECT_EQ(item.SourceRecord(), &skin->package);
}

TEST(TSingleBMPSourceItem, NeedSubmitIsFalseOnlyForZero)
{
    const struct {
        const char* line;
        bool expected;
    } cases[] = {
        {"needsubmit`0", false}, {"needsubmit` 0 ", false}, {"needsubmit`", true},
        {"needsubmit", true},    {"needsubmit`1", true},    {"needsubmit`no", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readSkin(c.line)->item.NeedSubmit(), c.expected) << c.line;
}

TEST(TSingleBMPSourceItem, DamagedLinesCostOnlyThemselves)
{
    const struct {
        const char* config;
        int titleAngle;
        int titleColor;
        int strips;
        bool board;
    } cases[] = {
        {"titleangle`abc\ntitlecolor`2\nplayboard`bg.png", 0, 2, 0, true},     // not a number: 0, reading goes on
        {"titlecolor`12x\ntitleangle`9\nplayboard`bg.png", 9, 0, 0, true},
        {"titleangle`99999999999\nplayboard`bg.png", 0, 0, 0, true},           // beyond 32 bits
        {"animation`x`a1.png`4\nplayboard`bg.png", 0, 0, 0, true},             // count not a number
        {"animation`5`a1.png`4\nplayboard`bg.png", 0, 0, 1, true},             // count beyond the pairs present
        {"animation`2`a1.png`four`a2.png`3\nplayboard`bg.png", 0, 0, 0, true}, // frames not a number
        {"animation`2`a1.png`4`a2.png\nplayboard`bg.png", 0, 0, 1, true},      // last pair cut off
        {"animation`-3`a1.png`4\nplayboard`bg.png", 0, 0, 0, true},
        {"animation`2000000000`a1.png`4\nplayboard`bg.png", 0, 0, 1, true},    // never sized from the count
        {"playboard`nothere.png\ntitleangle`5", 5, 0, 0, false},
        {"playboard`config.txt\ntitleangle`5", 5, 0, 0, false},                // an entry that is no picture
        {"\n\n``\n`bg.png\nplayboard`bg.png", 0, 0, 0, true},
    };
    for (const auto& c : cases) {
        const auto skin = readSkin(c.config);
        EXPECT_EQ(skin->item.TitleAngle(), c.titleAngle) << c.config;
        EXPECT_EQ(skin->item.TitleColorPos(), c.titleColor) << c.config;
        EXPECT_EQ(skin->item.AnimationSoureCount(), c.strips) << c.config;
        EXPECT_EQ(skin->item.GetBitmapByName("playboard", 0) != nullptr, c.board) << c.config;
    }
}

TEST(TSingleBMPSourceItem, AStripWhosePictureIsMissingKeepsItsPlace)
{
    const auto skin = readSkin("animation`3`a1.png`4`missing.png`7`a2.png`2");
    ASSERT_EQ(skin->item.AnimationSoureCount(), 3);
    const auto* missing = skin->item.GetAnimationBitmpItem("animation", 1);
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(missing->AnimationBitmap.isEmpty());
    EXPECT_EQ(missing->AnimationCount, 0);
    EXPECT_EQ(skin->item.GetAnimationBitmpItem("animation", 2)->AnimationBitmap.width(), 30);
    EXPECT_EQ(skin->item.GetAnimationBitmpItem("animation", 2)->AnimationCount, 2);
}

TEST(TSingleBMPSourceItem, WithoutConfigEverythingStaysEmpty)
{
    fixtures::PackageWriter writer;
    writer.add("bg.png", skinfixture::png(2, 2));
    const auto skin = readSkin(writer);
    EXPECT_EQ(skin->item.AnimationSoureCount(), 0);
    EXPECT_EQ(skin->item.TitleAngle(), 0);
    EXPECT_EQ(skin->item.TitleColorPos(), 0);
    EXPECT_FALSE(skin->item.NeedSubmit());
    EXPECT_EQ(skin->item.GetBitmapByName("bg.png", 0), nullptr);
    EXPECT_EQ(skin->item.GetAnimationBitmpItem("animation", 0), nullptr);

    records::tZipRecord nothing;
    TSingleBMPSourceItem fromEmpty;
    fromEmpty.ReadConfig(nothing, "config.txt");
    EXPECT_EQ(fromEmpty.AnimationSoureCount(), 0);
}

TEST(TSingleBMPSourceItem, ReadsCodePage936AndMarkedUtf8Configs)
{
    const std::string utf8Config = "rightboard`背景图.png\ntitleangle`7";
    const std::string cp936Config = platform::utf8ToCp936(utf8Config);
    ASSERT_NE(cp936Config, utf8Config);
    for (const std::string& config : {cp936Config, "\xEF\xBB\xBF" + utf8Config}) {
        const auto skin = readSkin(skinfixture::skinPackage(config, {{"背景图.png", skinfixture::png(5, 5)}}));
        EXPECT_NE(skin->item.GetBitmapByName("RightBoard", 0), nullptr);
        EXPECT_EQ(skin->item.TitleAngle(), 7);
    }
}
