// Reading a chapter's practice problems: the problem list in its encodings, which entries are SGF, and
// a problem entry loaded into a problem record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/study/ExercisePackage.h"
#include "platform/core/TextCodec.h"
#include "tools/fixtures/RecordFileWriter.h"

namespace {

using namespace client::practice;

TEST(ExercisePackage, TheProblemListReadsInEveryEncodingAndSkipsBlankLines)
{
    EXPECT_EQ(ProblemListEntry("12"), "chapter12.txt");
    // Names keep their blanks; blank lines (a list ending in two line breaks) name no problem.
    EXPECT_EQ(ReadProblemList("a.sgf\r\n b.qp \r\n\r\nsub\\c.SGF\r\n\r\n"),
              (std::vector<std::string>{"a.sgf", " b.qp ", "sub\\c.SGF"}));
    EXPECT_EQ(ReadProblemList("\xEF\xBB\xBF题目一.sgf\n题目二.qp"), (std::vector<std::string>{"题目一.sgf", "题目二.qp"}));
    EXPECT_EQ(ReadProblemList(platform::utf8ToCp936("第一题.sgf\r\n第二题.sgf")),
              (std::vector<std::string>{"第一题.sgf", "第二题.sgf"}));
    EXPECT_EQ(ReadProblemList(std::string("\xFF\xFE" "a\0\r\0b\0", 8)), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(ReadProblemList("").empty());
}

TEST(ExercisePackage, SgfEntriesAreKnownByTheirExtensionInAnyCase)
{
    for (const char* name : {"a.sgf", "a.SgF", "dir\\b.SGF", "x.y.sgf"})
        EXPECT_TRUE(IsSgfEntry(name)) << name;
    for (const char* name : {"a.qp", "sgf", "a.sgf\\b", "a.sgf2", "a.", "dir.sgf\\plain", "dir.sgf/plain"})
        EXPECT_FALSE(IsSgfEntry(name)) << name;
}

std::vector<std::uint8_t> bytesOf(const std::string& text)
{
    return {text.begin(), text.end()};
}

TEST(ExercisePackage, AnSgfEntryTakesItsBoardSizeFromTheHeader)
{
    platform::MemoryStream stream(bytesOf("(;GM[1]SZ[9];B[cc];W[dd])"));
    stream.seek(stream.size());  // wherever the package left it
    records::fordead::TAliasQipu record;
    LoadProblemRecord("p.SgF", stream, record);
    EXPECT_EQ(record.BoardSize, 9);
    // The empty board's pass, then the file's two moves, the first of them the student's.
    EXPECT_EQ(record.Count(), 3);
}

TEST(ExercisePackage, ARecordFileEntryIsReadAsARecordAndWithoutASizeIsNineteen)
{
    platform::MemoryStream sized(fixtures::recordFile({.text = fixtures::recordText({.size = "13", .steps = "B[DD];W[EE];\r\n"})}));
    records::fordead::TAliasQipu record;
    LoadProblemRecord("p.qp", sized, record);
    EXPECT_EQ(record.BoardSize, 13);
    EXPECT_EQ(record.Count(), 2);

    platform::MemoryStream unsized(fixtures::recordFile({.text = fixtures::recordText({.size = "0"})}));
    records::fordead::TAliasQipu plain;
    LoadProblemRecord("p.sgf.qp", unsized, plain);
    EXPECT_EQ(plain.BoardSize, 19);
}

TEST(ExercisePackage, BadSizesAndDamagedEntries)
{
    // A record's size outside the boards reads as 19.
    for (const char* size : {"22", "99999", "-3"}) {
        platform::MemoryStream stream(fixtures::recordFile({.text = fixtures::recordText({.size = size})}));
        records::fordead::TAliasQipu record;
        LoadProblemRecord("p.qp", stream, record);
        EXPECT_EQ(record.BoardSize, 19) << size;
    }
    // A record file whose length runs past its end fails as the record loader does.
    platform::MemoryStream cut(fixtures::recordFile({.text = fixtures::recordText({}), .textLength = 100000}));
    records::fordead::TAliasQipu record;
    EXPECT_THROW(LoadProblemRecord("p.qp", cut, record), std::exception);
    // So does an entry larger than any problem.
    platform::MemoryStream huge;
    huge.setSize(kMaxProblemBytes + 1);
    EXPECT_THROW(LoadProblemRecord("p.qp", huge, record), ProblemLoadError);
}

}  // namespace
