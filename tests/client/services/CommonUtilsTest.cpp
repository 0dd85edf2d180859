#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <cmath>
#include <limits>

#include "client/services/CommonUtils.h"
#include "client/services/Configuration.h"
#include "platform/core/Stream.h"
#include "platform/core/Zlib.h"
#include "platform/gui/InfoBox.h"

using namespace client;

namespace {

std::vector<std::uint8_t> bytesOf(std::string_view text)
{
    return {text.begin(), text.end()};
}

}  // namespace

TEST(NextToken, CutsTheFirstTrimmedToken)
{
    struct Case {
        std::string text;
        char separator;
        std::string token;
        std::string rest;
    };
    const Case cases[] = {
        {"  2 error", ' ', "2", "error"},         // a request thread's failure message
        {"1 a b ", ' ', "1", "a b"},              // the rest keeps its inner blanks
        {"2  \t x", ' ', "2", " \t x"},           // the rest is not trimmed until the next call
        {"  whole text  ", '#', "whole text", ""},  // no separator: all of it
        {"", ' ', "", ""},
        {" \r\n\t ", ' ', "", ""},
        {"\t:x", ':', "", "x"},                   // every character up to 0x20 is trimmed
        {"a :b", ':', "a", "b"},                  // the token is trimmed
        {"中文|余下", '|', "中文", "余下"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        std::string token = "stale";
        NextToken(text, c.separator, token);
        EXPECT_EQ(token, c.token) << c.text;
        EXPECT_EQ(text, c.rest) << c.text;
    }
}

TEST(SplitToList, KeepsEveryPieceIncludingEmptyOnes)
{
    struct Case {
        std::string text;
        std::vector<std::string> items;
    };
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a#", {"a", ""}},
        {"#", {"", ""}},
        {"v1#v2#v3", {"v1", "v2", "v3"}},
        {"##x", {"", "", "x"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitToList(c.text, '#'), c.items) << c.text;
}

TEST(InflateStream, WritesTheContentOrNothing)
{
    const std::string content = std::string(10000, 'w') + "tail";
    const std::vector<std::uint8_t> good = platform::deflateBuffer(bytesOf(content));
    std::vector<std::uint8_t> truncated(good.begin(), good.end() - 6);
    std::vector<std::uint8_t> trailing = good;
    trailing.insert(trailing.end(), {1, 2, 3});
    struct Case {
        const char* name;
        std::vector<std::uint8_t> source;
        std::string expected;
    };
    const Case cases[] = {
        {"valid", good, content},
        {"not zlib", bytesOf("plain text, not compressed"), ""},
        {"truncated", truncated, ""},
        {"trailing bytes", trailing, content},
        {"empty", {}, ""},
    };
    for (const Case& c : cases) {
        platform::MemoryStream source(c.source);
        source.seek(static_cast<std::int64_t>(c.source.size()));  // the routine rewinds it
        platform::MemoryStream target(std::string("old content"));
        target.seek(target.size());
        InflateStream(target, source);
        const std::string expected = c.expected.empty() ? "" : "old content" + c.expected;
        EXPECT_EQ(target.toString(), expected) << c.name;
        if (c.expected.empty()) {
            EXPECT_EQ(target.position(), 0) << c.name;
        }
    }
}

TEST(InflateStream, DataBeyondTheCapEmptiesTheTarget)
{
    const std::vector<std::uint8_t> bomb = platform::deflateBuffer(std::vector<std::uint8_t>(1 << 20, 0));
    platform::MemoryStream source(bomb);
    platform::MemoryStream target;
    InflateStream(target, source, 4096);
    EXPECT_EQ(target.size(), 0);
}

TEST(IsFullRegexMatch, NeedsTheLeftmostMatchToCoverTheInput)
{
    struct Case {
        std::string input;
        std::string pattern;
        bool expected;
    };
    const Case cases[] = {
        {"13812345678", PhoneRegex, true},
        {"a13812345678", PhoneRegex, false},
        {"138123456789", PhoneRegex, false},    // twelve digits are no mobile number
        {"1333333333333", PhoneRegex, false},
        {"12812345678", PhoneRegex, false},
        {"13８１２３４５６７８", PhoneRegex, false},  // \d is ASCII only
        {"abc123", UserNameRegex, true},
        {"abcdefghijkl", UserNameRegex, true},  // 12 characters
        {"abcdefghijklm", UserNameRegex, false},  // 13 characters
        {"1abcdef", UserNameRegex, false},      // the leftmost match "abcdef" is not the whole input
        {"abcde", UserNameRegex, false},
        {"secret1", PasswordRegex, true},
        {"short", PasswordRegex, false},
        {"with space", PasswordRegex, false},
        {"", PasswordRegex, false},
        {"abc", "(abc)|x", true},               // a group that covers the input counts too
        {"anything", "(", false},                // a pattern that does not compile
        {std::string("ab\xff") + "cd", "[a-z\\x{ff}]+", false},  // input that is not UTF-8
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsFullRegexMatch(c.input, c.pattern), c.expected) << c.input << " ~ " << c.pattern;
}

TEST(FormatPlayTime, CompactUnderAnHourOtherwiseTwoDigits)
{
    struct Case {
        double seconds;
        bool compact;
        std::string text;
    };
    const Case cases[] = {
        {3725.9, true, "01:02:05"},
        {3725.9, false, "01:02:05"},
        {65, true, "1:5"},
        {65, false, "00:01:05"},
        {307, true, "5:7"},
        {0, true, "0:0"},
        {59.99, false, "00:00:59"},
        {360000, true, "100:00:00"},
        {-3, false, "00:00:00"},
        {std::numeric_limits<double>::quiet_NaN(), true, "0:0"},
        {std::numeric_limits<double>::infinity(), false, "2500000000000000:00:00"},
    };
    for (const Case& c : cases) {
        std::string text = "stale";
        FormatPlayTime(c.compact, text, c.seconds);
        EXPECT_EQ(text, c.text) << c.seconds;
    }
}

TEST(GetImageListBitmap, TakesTheFirstResolutionOfTheEntry)
{
    platform::gui::ImageList list;
    list.source.resize(3);
    list.source[0].resolutions.emplace_back(4, 3);
    list.source[0].resolutions.emplace_back(8, 6);
    list.source[2].resolutions.emplace_back(7, 7);

    platform::gui::Bitmap bitmap(1, 1);
    GetImageListBitmap(&list, bitmap, 0);
    EXPECT_EQ(bitmap.width(), 4);
    GetImageListBitmap(&list, bitmap, 2);
    EXPECT_EQ(bitmap.width(), 7);
    for (const int index : {1, 3, -1}) {
        bitmap = platform::gui::Bitmap(1, 1);
        GetImageListBitmap(&list, bitmap, index);
        EXPECT_TRUE(bitmap.isEmpty()) << index;
    }
    bitmap = platform::gui::Bitmap(5, 5);
    GetImageListBitmap(nullptr, bitmap, 0);
    EXPECT_EQ(bitmap.width(), 5);
}

TEST(FreeStringListObjects, EmptiesAndOptionallyFreesTheList)
{
    auto list = std::make_unique<TObjectStringList<int>>();
    list->emplace_back("a", std::make_unique<int>(1));
    list->emplace_back("b", nullptr);
    FreeStringListObjects(list, false);
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->empty());
    list->emplace_back("c", std::make_unique<int>(3));
    FreeStringListObjects(list, true);
    EXPECT_FALSE(list);
    FreeStringListObjects(list, true);  // no list: nothing
}

TEST(ZoomedRect, GrowsByFortyAcrossFromTwentyUpAndLeft)
{
    const auto zoomed = ZoomedRect(platform::gui::RectF::fromSize(0, 0, 160, 120));
    EXPECT_FLOAT_EQ(zoomed.left, -20);
    EXPECT_FLOAT_EQ(zoomed.top, -20);
    EXPECT_FLOAT_EQ(zoomed.width(), 200);
    EXPECT_FLOAT_EQ(zoomed.height(), 150);  // both sides scale by the width's factor
    const auto flat = platform::gui::RectF::fromSize(5, 5, 0, 10);
    EXPECT_EQ(ZoomedRect(flat), flat);
}

TEST(ZoomControl, MovesTheTileOutAndBackHome)
{
    QWidget container;
    container.resize(400, 400);
    QWidget tile(&container);
    tile.setGeometry(100, 50, 160, 120);
    ZoomInControl(&tile);
    DelayWithMessages(250);
    EXPECT_EQ(tile.geometry(), QRect(80, 30, 200, 150));
    ZoomInControl(&tile);  // zooming again measures from home, not from the zoomed place
    DelayWithMessages(250);
    EXPECT_EQ(tile.geometry(), QRect(80, 30, 200, 150));
    ZoomOutControl(&tile);
    DelayWithMessages(250);
    EXPECT_EQ(tile.geometry(), QRect(100, 50, 160, 120));
    ZoomOutControl(&tile);  // at home: nothing moves
    EXPECT_EQ(tile.geometry(), QRect(100, 50, 160, 120));
}

TEST(ZoomControl, ResetPutsTheTileHomeAtOnceAndEndsTheZoom)
{
    QWidget container;
    container.resize(400, 400);
    QWidget tile(&container);
    tile.setGeometry(100, 50, 160, 120);
    ZoomInControl(&tile);
    DelayWithMessages(30);  // half way
    ZoomResetControl(&tile);
    EXPECT_EQ(tile.geometry(), QRect(100, 50, 160, 120));
    DelayWithMessages(150);  // the zoom that was under way moves nothing more
    EXPECT_EQ(tile.geometry(), QRect(100, 50, 160, 120));
    // Home is measured afresh: the owner may have moved the tile since.
    tile.setGeometry(0, 0, 100, 100);
    ZoomInControl(&tile);
    ZoomResetControl(&tile);
    EXPECT_EQ(tile.geometry(), QRect(0, 0, 100, 100));
}

TEST(DelayWithMessages, RunsEventsUntilTheTimeHasPassed)
{
    bool ran = false;
    QTimer::singleShot(10, [&ran] { ran = true; });
    QElapsedTimer clock;
    clock.start();
    DelayWithMessages(80);
    EXPECT_TRUE(ran);
    EXPECT_GE(clock.elapsed(), 79);
}

TEST(ShowInfoBox, GoesThroughTheInstalledHandler)
{
    std::vector<std::pair<std::string, std::string>> shown;
    platform::gui::ScopedInfoBoxHandler handler(
        [&shown](const std::string& text, const std::string& caption) { shown.emplace_back(text, caption); });
    ShowInfoBox("本课无课堂练习", "平台提示");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, "本课无课堂练习");
    EXPECT_EQ(shown[0].second, "平台提示");
}
