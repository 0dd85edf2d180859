// The shared move-text routines: cutting moves and step items, removing tags, legacy conversion.
#include <gtest/gtest.h>

#include <string>

#include "records/MoveText.h"

namespace {

using namespace records;

TEST(MoveText, CoordinateLettersAndDecimals)
{
    EXPECT_EQ(CorNumToStr(0), "0");
    EXPECT_EQ(CorNumToStr(4), "D");
    EXPECT_EQ(CorNumToStr(9), "J");
    EXPECT_EQ(CorNumToStr(21), "V");
    EXPECT_EQ(CorNumToStr(22), "");
    EXPECT_EQ(CorStrToNum('q'), 16);
    EXPECT_EQ(CorStrToNum('I'), 0);
    EXPECT_EQ(parseDecimal("-12"), -12);
    EXPECT_EQ(parseDecimal("2147483647"), 2147483647);
    for (const char* bad : {"", "-", "1 ", "$1F", "2147483648", "x"})
        EXPECT_THROW(parseDecimal(bad), ConversionError) << bad;
}

TEST(MoveText, NextStepTokenCutsMovesAndSkipsBlocks)
{
    struct Case {
        const char* text;
        std::vector<std::string> moves;
    };
    const Case cases[] = {
        {"B[DD];W[EE];", {"B[DD];", "W[EE];"}},
        // Text after the last ";" is never a move.
        {"B[DD];W[EE]", {"B[DD];"}},
        {"B[DD]<V W[EE];W[FF];/V>;B[GG];", {"B[DD]<V W[EE];W[FF];/V>;", "B[GG];"}},
        // "<", ">" and ";" inside values stay inside their block.
        {"B[DD]<C a<b;c/C>;W[EE];", {"B[DD]<C a<b;c/C>;", "W[EE];"}},
        {"B[DD]<C 白2->黑3;/C><T ADD/T>;W[EE];", {"B[DD]<C 白2->黑3;/C><T ADD/T>;", "W[EE];"}},
        {"B[DD]<V W[EE]<C x/V>y/C>;/V>;B[FF];", {"B[DD]<V W[EE]<C x/V>y/C>;/V>;", "B[FF];"}},
        // A "<" outside any tag opens plain nesting; unbalanced, it swallows the rest.
        {"B[DD];W[EE]<x;B[FF];", {"B[DD];"}},
        {"B[DD];W[EE]<x>;B[FF];", {"B[DD];", "W[EE]<x>;", "B[FF];"}},
    };
    for (const Case& c : cases) {
        std::size_t cursor = 0;
        std::vector<std::string> moves;
        for (std::string_view move = NextStepToken(c.text, cursor); !move.empty(); move = NextStepToken(c.text, cursor))
            moves.emplace_back(move);
        EXPECT_EQ(moves, c.moves) << c.text;
        EXPECT_EQ(cursor, std::string_view(c.text).size()) << c.text;
    }
}

TEST(MoveText, CutStepStrCutsItemsWithTheirBlocks)
{
    struct Case {
        const char* text;
        const char* item;
        const char* left;
    };
    const Case cases[] = {
        {"B[DD];W[EE];", "B[DD];", "W[EE];"},
        {"B[DDBAA];W[EE];", "B[DDBAA];", "W[EE];"},
        {"B[DD]<C a/C><G AB /G><E 1/E>;W[EE];", "B[DD]<C a/C><G AB /G><E 1/E>;", "W[EE];"},
        // Values holding ">" or "<" do not end their block early.
        {"B[DD]<C 白2->黑3/C>;W[EE];", "B[DD]<C 白2->黑3/C>;", "W[EE];"},
        {"B[DD]<C a<b/C><T ADD/T>;W[EE];", "B[DD]<C a<b/C><T ADD/T>;", "W[EE];"},
        // A last item without ";" is cut whole.
        {"B[DD]<C x/C>", "B[DD]<C x/C>", ""},
        {"B[DD]", "B[DD]", ""},
        // Legacy variation marker: a count, that many blocks and one closing character.
        {"B[VV]2<V W[EE];/V><V W[FF];/V>;B[GG];", "B[VV]2<V W[EE];/V><V W[FF];/V>;", "B[GG];"},
        {"W[XX]<C c/C>1<V B[EE];/V>;B[GG];", "W[XX]<C c/C>1<V B[EE];/V>;", "B[GG];"},
        // Nothing can be cut: the text stays.
        {"", "", ""},
        {"abc", "", "abc"},
        {"B[DD]<x;W[EE];", "", "B[DD]<x;W[EE];"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(CutStepStr(text), c.item) << c.text;
        EXPECT_EQ(text, c.left) << c.text;
    }
    std::string badCount = "B[VV]x<V W[EE];/V>;";
    EXPECT_THROW(CutStepStr(badCount), ConversionError);
}

TEST(MoveText, CutStepStrWalksAPathText)
{
    const std::string original = "B[DD]<C a>b/C>;W[QQ]<G DDQQ /G><E 2/E><T ADD/T><P 选/P>;B[WW];W[Z4];";
    std::string path = original;
    std::vector<std::string> items;
    for (std::string item = CutStepStr(path); !item.empty(); item = CutStepStr(path))
        items.push_back(item);
    EXPECT_EQ(items, (std::vector<std::string>{"B[DD]<C a>b/C>;", "W[QQ]<G DDQQ /G><E 2/E><T ADD/T><P 选/P>;",
                                               "B[WW];", "W[Z4];"}));
    EXPECT_TRUE(path.empty());

    StepItemCutter cutter(original);
    std::vector<std::string> viaCutter;
    for (std::string_view item = cutter.next(); !item.empty(); item = cutter.next())
        viaCutter.emplace_back(item);
    EXPECT_EQ(viaCutter, items);
    StepItemCutter stuck("B[DD];W[EE]<x;");
    EXPECT_EQ(stuck.next(), "B[DD];");
    EXPECT_EQ(stuck.next(), "");
    EXPECT_EQ(stuck.rest(), "W[EE]<x;");
}

TEST(MoveText, RemoveAllTags)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {" B[DD]<C x/C>;W[EE]<V B[FF]<C y/C>;/V>; ", "B[DD];W[EE];"},
        {"B[DD]<C 1->2 <b>/C>;W[EE];", "B[DD];W[EE];"},
        // Plain nesting goes whole.
        {"a<b<c>d>e", "ae"},
        // An unclosed "<" keeps the text from there on.
        {"B[DD];<x;W[EE];", "B[DD];<x;W[EE];"},
        {"B[DD]<x>;W[EE]<y", "B[DD];W[EE]<y"},
        {"x<", "x<"},
        {"<C only/C>", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RemoveAllTags(c.text), c.expected) << c.text;
}

TEST(MoveText, FindTagEnd)
{
    std::size_t start = 0;
    // Inside an open "<V " block: the ">" of its "/V>", 1-based.
    EXPECT_EQ(FindTagEnd(1, "W[EE];/V>;B[FF];", start), 9u);
    EXPECT_EQ(FindTagEnd(1, "  W[EE]<C a/V>b/C>;/V>;", start), 20u);
    const std::string three = "W[EE];/V><V W[FF];/V> <V W[GG];/V>;";
    EXPECT_EQ(FindTagEnd(3, three, start), three.rfind('>') + 1);
    EXPECT_EQ(start, three.find('<') + 1);
    EXPECT_EQ(FindTagEnd(4, three, start), 0u);
    EXPECT_EQ(FindTagEnd(2, "W[EE];/V>;", start), 0u);
    EXPECT_EQ(FindTagEnd(1, "W[EE];", start), 0u);
    EXPECT_EQ(FindTagEnd(1, "   ", start), 0u);
}

TEST(MoveText, ConvertOldVariations)
{
    struct Case {
        const char* text;
        Variant variant;
        const char* expected;
        int kind;
    };
    const Case cases[] = {
        // No marker: unchanged in both variants.
        {" B[DD];W[EE]; ", Variant::Problem, "B[DD];W[EE];", 0},
        {" B[DD];W[EE]; ", Variant::Play, "B[DD];W[EE];", 0},
        // One variation: its moves continue the line.
        {"B[DD];W[VV]1<V B[EE];/V>;", Variant::Problem, "B[DD];B[EE];", 2},
        {"B[DD];W[VV] 1 <V B[EE];W[FF];/V>;", Variant::Play, "B[DD];B[EE];W[FF];", 2},
        // Two: the second becomes a variation of the move before the marker.
        {"B[DD];W[VV]2<V B[EE];/V><V B[FF];/V>;", Variant::Play, "B[DD]<V B[FF];/V>;B[EE];", 2},
        {"B[DD];W[XX]1<V B[EE];/V>;", Variant::Problem, "B[DD];B[EE];", 1},
        {"B[DD];W[VV]1<V B[EE];/V>;B[FF];W[VV]1<V W[GG];/V>;", Variant::Play, "B[DD];B[EE];B[FF];W[GG];", 2},
        // Malformed: the marker too early, no count, no block.
        {"W[VV]1<V B[EE];/V>;", Variant::Play, "", 0},
        {"B[DD];W[VV]<V B[EE];/V>;", Variant::Play, "", 0},
        {"B[DD];W[VV]1;", Variant::Play, "", 0},
        // The problem variant returns texts without "<V" and "[XX]" unchanged.
        {"B[DD];W[VV]1;", Variant::Problem, "B[DD];W[VV]1;", 0},
    };
    for (const Case& c : cases) {
        const ConvertedMoveText converted = ConvertOldVariations(c.text, c.variant);
        EXPECT_EQ(converted.text, c.expected) << c.text;
        EXPECT_EQ(converted.kind, c.kind) << c.text;
    }
}

TEST(MoveText, ConvertOldVariationsCapsTheMarkers)
{
    std::string text = "B[AA]";
    for (int i = 0; i <= kMaxLegacyMarkers; ++i)
        text += ";W[VV]1<V B[CC];/V>";
    text += ";";
    EXPECT_EQ(ConvertOldVariations(text, Variant::Play).text, "");
}

}  // namespace
