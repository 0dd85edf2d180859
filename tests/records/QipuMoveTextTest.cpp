// Writing the record tree as move text and parsing it back, in both variants.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/DrawingData.h"
#include "records/MoveText.h"
#include "tests/records/QipuTestSupport.h"

namespace {

using namespace records;
using namespace qiputest;

template <typename Q>
class QipuMoveText : public ::testing::Test {};
TYPED_TEST_SUITE(QipuMoveText, RecordTypes, RecordTypeNames);

// Every line head of the record, below the root set too.
template <typename Q>
void expectHeadsCountFromOne(Q& record)
{
    for (auto* line = record.Content()->leftmost(); line; line = line->Right()) {
        forEachNode(*line, [](auto& node) {
            EXPECT_EQ(node.StepCount(), node.preNode() ? node.preNode()->StepCount() + 1 : 1);
            if (node.SubSteps()) {
                for (auto* sub = node.SubSteps()->leftmost(); sub; sub = sub->Right())
                    EXPECT_EQ(sub->HeadNode()->StepCount(), 1);
            }
        });
    }
}

TYPED_TEST(QipuMoveText, TextsItWritesReadBackUnchanged)
{
    const char* texts[] = {
        "B[DD];W[WW];B[Z4];W[QQ];\r\n",
        "B[DDWAAWBB];W[QQBCC];\r\n",
        "B[DD]<C 好手/C><T ADDBQQ/T><E 1/E>;W[QQ]<C  leading blank/C><E 3/E>;\r\n",
        "B[DD]<V W[QQ]<V B[RR];/V>;B[CC];/V><V W[PP];/V>;W[EE];B[FF]<V W[GG];/V>;\r\n",
        "B[DD];W[QQ];\r\n<M B[DD];B[EE];/M>\r\n<R B[DD];W[FF];/R>\r\n",
        "B[DD];\r\n<R B[DD]<C ref/C>;W[FF];/R>\r\n<R B[DD];W[GG];/R>\r\n",
        "B[DD]<C a<b>c;d/C><T ADD/T>;W[QQ]<C 白2->黑3/C>;\r\n",
    };
    for (const char* text : texts) {
        TypeParam record;
        ASSERT_NE(load(record, text), nullptr) << text;
        EXPECT_EQ(rootText(record), text);
        expectHeadsCountFromOne(record);
        // A second round trip changes nothing either (comments do not grow a blank).
        TypeParam again;
        load(again, rootText(record));
        EXPECT_EQ(rootText(again), text);
    }
}

TYPED_TEST(QipuMoveText, AnswerPointsAndChoicesBelongToTheProblemVariant)
{
    TypeParam record;
    load(record, "B[DD]<G ADBQ/G><P 选A <或> B/P><T ADD/T>;W[EE];");
    const auto* head = record.Content()->CurrentSub()->HeadNode();
    EXPECT_EQ(head->GraphStr, "ADD");
    if constexpr (isProblem<TypeParam>) {
        EXPECT_EQ(head->chosenPointStr, "ADBQ");
        EXPECT_EQ(head->xuanzeStr, "选A <或> B");
        EXPECT_EQ(rootText(record), "B[DD]<G ADBQ/G><T ADD/T><P 选A <或> B/P>;W[EE];\r\n");
        EXPECT_EQ(head->getchosenPoint(), "ADBQ");
    } else {
        EXPECT_EQ(head->chosenPointStr, "");
        EXPECT_EQ(head->xuanzeStr, "");
        EXPECT_EQ(rootText(record), "B[DD]<T ADD/T>;W[EE];\r\n");
    }
}

TYPED_TEST(QipuMoveText, WritesMovesInTheirForms)
{
    TypeParam record;
    auto* setup = record.InitStep();
    setup->ShapeStr = "BAAWBB";
    setup->Comment = "setup";
    EXPECT_EQ(setup->SGFStr(), "I[00BAAWBB]<C setup/C>");
    EXPECT_EQ(setup->GetCorStrWithColor(), "基础信息");

    using Node = typename TypeParam::Node;
    Node edge(0, 5, 1);
    EXPECT_EQ(edge.SGFStr(), "B[0E]");
    Node beyond(22, 3, 2);
    EXPECT_EQ(beyond.SGFStr(), "W[C]");
    Node pass(0, rows::kPass, 2);
    pass.ShapeStr = "BAA";
    EXPECT_EQ(pass.SGFStr(), "W[WW]");
    Node handicap(4, rows::kHandicap, 1);
    EXPECT_EQ(handicap.SGFStr(), "B[Z4]");

    Node move(4, 16, 1);
    move.Comment = "c";
    move.GraphStr = "ADQ";
    move.NodeEnd = TNodeEndType::tneSolve;
    move.chosenPointStr = "DQ";
    move.xuanzeStr = "x";
    if constexpr (isProblem<TypeParam>) {
        EXPECT_EQ(move.SGFStr_EX(), "B[DQ]<C c/C><G DQ/G><T ADQ/T><E 1/E><P x/P>");
        EXPECT_EQ(move.GetCorStrWithColor(), "B[DQ]<C c/C><G DQ /G><E 1/E><T ADQ/T><P x/P>;");
        EXPECT_EQ(move.GetCorStrWithColor_EX(), "B[DQ]<E 1/E><P x/P>;");
    } else {
        EXPECT_EQ(move.SGFStr_EX(), "B[DQ]<C c/C><T ADQ/T><E 1/E>");
        EXPECT_EQ(move.GetCorStrWithColor(), "B[DQ]<C c/C><E 1/E><T ADQ/T>;");
        EXPECT_EQ(move.GetCorStrWithColor_EX(), "B[DQ]<E 1/E>;");
    }
    // The D tag comes from the drawing-offset handler, only for an offset other than 1.
    std::vector<std::uint32_t> offsets{1, 36};
    move.OnRequest = [&](void* sender, std::uint32_t& offs) {
        EXPECT_EQ(sender, &move);
        offs = offsets.front();
        offsets.erase(offsets.begin());
    };
    EXPECT_EQ(move.SGFStr_EX().find("<D"), std::string::npos);
    EXPECT_NE(move.SGFStr_EX().find("<T ADQ/T><D 36/D><E 1/E>"), std::string::npos);
}

TYPED_TEST(QipuMoveText, MalformedTextEndsTheLineWithWhatWasRead)
{
    struct Case {
        const char* text;
        const char* expected;  // the root text after reading
    };
    const Case cases[] = {
        // The last move without ";" is lost.
        {"B[DD];W[EE]", "B[DD];\r\n"},
        // A move without "]" ends the line after it.
        {"B[DD];W[EE;B[FF];", "B[DD];W[EE];\r\n"},
        {"B[DD];I[00];W[EE];", "B[DD];\r\n"},
        // An unknown tag is skipped; the tags after it are read.
        {"B[DD]<Q zz/Q><C c/C>;W[EE];", "B[DD]<C c/C>;W[EE];\r\n"},
        {"B[DD]<q x><T ADD/T>;", "B[DD]<T ADD/T>;\r\n"},
        // A tag without its closing ends the line after its move.
        {"B[DD]<T ADD>;W[EE];", "B[DD];\r\n"},
        // A malformed variation ends only its own line.
        {"B[DD]<V W[EE];X[FF];W[GG];/V><C after/C>;W[HH];", "B[DD]<C after/C><V W[EE];/V>;W[HH];\r\n"},
        // A board point needs two coordinate letters: a move without one is left out, the rest is kept.
        {"B[DD];W[IQ];B[EE];", "B[DD];B[EE];\r\n"},
        {"B[DD];W[Q0];B[EE];", "B[DD];B[EE];\r\n"},
        {"B[DD];W[II];B[EE];", "B[DD];B[EE];\r\n"},
        {"B[DD];W[];B[EE];", "B[DD];B[EE];\r\n"},
        {"B[DD];W[DI];B[EE];W[FF];", "B[DD];B[EE];W[FF];\r\n"},
        {"B[DD];W[DD]<V B[0E];W[FF];/V>;B[GG];", "B[DD];W[DD]<V W[FF];/V>;B[GG];\r\n"},
        {"B[DD];W[0E]<C gone/C><V B[HH];/V>;B[GG];", "B[DD];B[GG];\r\n"},
        // A pass reads in either case; a handicap reads one digit and drops the rest up to the next tag.
        {"B[ww];W[Z12]<C c/C>;B[DD];", "B[WW];W[Z1]<C c/C>;B[DD];\r\n"},
        // An end type outside 0..3 is ignored.
        {"B[DD]<E 7/E>;W[EE]<E 3/E>;", "B[DD];W[EE]<E 3/E>;\r\n"},
        // Values holding "<", ">" and "<M" neither swallow moves nor switch to root markup.
        {"B[DD]<C see <M here/C>;W[EE]<C x>y/C>;", "B[DD]<C see <M here/C>;W[EE]<C x>y/C>;\r\n"},
    };
    for (const Case& c : cases) {
        TypeParam record;
        load(record, c.text);
        EXPECT_EQ(rootText(record), c.expected) << c.text;
        TypeParam again;
        load(again, rootText(record));
        EXPECT_EQ(rootText(again), c.expected) << c.text;
    }
}

TYPED_TEST(QipuMoveText, ReturnsTheLastMoveOfTheMainLine)
{
    TypeParam record;
    auto* last = load(record, "B[DD]<V W[EE];W[FF];/V>;W[GG];\r\n<M B[DD];B[HH];/M>");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->x, 7);
    EXPECT_EQ(last->parent(), record.Content()->leftmost());
    EXPECT_EQ(record.Content()->CurrentSub(), record.Content()->leftmost());
    EXPECT_EQ(record.Content()->CurrentTotalStep(), 2);
    EXPECT_EQ(load(record, "  "), nullptr);
    EXPECT_EQ(load(record, "I[00];B[DD];"), nullptr);
    EXPECT_EQ(record.Content()->Count(), 3);  // the text without moves still added its (empty) line
}

TYPED_TEST(QipuMoveText, NumbersThatAreNotNumbersRaise)
{
    for (const char* text : {"B[DD];W[EE]<E x/E>;", "B[DD];W[EE]<D 1a/D>;", "B[DD];W[Zx];"}) {
        TypeParam record;
        EXPECT_THROW(record.ParseContent(text), ConversionError) << text;
        // What was read before stays.
        EXPECT_EQ(record.Content()->CurrentSub()->HeadNode()->x, 4) << text;
    }
}

TYPED_TEST(QipuMoveText, ReadsDrawingsThroughTheirOffsetWithinTheData)
{
    const std::vector<TDrawPoint> drawings{{TDrawingType::tdLine, {{0.1f, 0.2f}, {0.3f, 0.4f}}},
                                           {TDrawingType::tdFree, {}},
                                           {TDrawingType::tdCircle, {{0.5f, 0.5f}, {0.7f, 0.7f}}}};
    struct Case {
        const char* tag;
        bool read;
        std::uint32_t uri;
    };
    const Case cases[] = {
        {"<D 0/D>", true, 0}, {"<D 1/D>", false, 1}, {"<D 200/D>", false, 1}, {"<D -5/D>", false, 1},
        {"<D 3/D>", false, 1},  // its byte count would run past the data
    };
    for (const Case& c : cases) {
        TypeParam record;
        appendDrawingBlock(drawings, record.DrawingDataStream);
        load(record, std::string("B[DD]") + c.tag + "<T ADD/T>;W[EE];");
        const auto* head = record.Content()->CurrentSub()->HeadNode();
        EXPECT_EQ(head->DrawThingsURI, c.uri) << c.tag;
        EXPECT_EQ(head->GraphStr, "ADD") << c.tag;
        // A drawing without points keeps its place and the drawings after it are read.
        EXPECT_EQ(head->DrawingData, c.read ? drawings : std::vector<TDrawPoint>{}) << c.tag;
        EXPECT_NE(head->nextNode(), nullptr) << c.tag;
    }
}

TYPED_TEST(QipuMoveText, WritesHookedDrawingsIntoTheDrawingData)
{
    TypeParam record;
    load(record, "B[DD];W[EE];B[FF];");
    auto* line = record.Content()->CurrentSub();
    auto* second = line->getCurrentStepNode(2);
    auto* third = line->getCurrentStepNode(3);
    second->DrawingData = {{TDrawingType::tdRectangle, {{0.1f, 0.1f}, {0.2f, 0.2f}}}};
    third->DrawingData = {{TDrawingType::tdFree, {{0.3f, 0.3f}, {0.4f, 0.5f}, {0.6f, 0.6f}}}};
    forEachNode(*line, [&](auto& node) { record.hookNode(node); });
    const std::string text = rootText(record);
    EXPECT_EQ(text, "B[DD];W[EE]<D 0/D>;B[FF]<D 25/D>;\r\n");
    EXPECT_EQ(record.DrawingDataStream.size(), 25u + 4 + 29);

    TypeParam copy;
    copy.DrawingDataStream = record.DrawingDataStream;
    load(copy, text);
    const auto* copyLine = copy.Content()->CurrentSub();
    EXPECT_EQ(copyLine->getCurrentStepNode(2)->DrawingData, second->DrawingData);
    EXPECT_EQ(copyLine->getCurrentStepNode(3)->DrawingData, third->DrawingData);
    EXPECT_EQ(copyLine->getCurrentStepNode(3)->DrawThingsURI, 25u);
}

TYPED_TEST(QipuMoveText, AddedStonesEnlargeTheBox)
{
    TypeParam record;
    load(record, "B[DDWAAWSS];W[WWBEE];");
    EXPECT_EQ(record.Content()->CurrentSub()->box(), (BoundingBox{1, 1, 18, 18}));
    EXPECT_EQ(record.mostRight(), 18);
    auto* line = record.Content()->CurrentSub();
    line->filterOfTheShapeStr("BTTW");  // not whole entries: nothing
    EXPECT_EQ(line->mostRight(), 18);
    line->filterOfTheShapeStr("BTTWAB");
    EXPECT_EQ(line->mostRight(), 19);
}

TYPED_TEST(QipuMoveText, NestingBeyondTheLimitIsMalformed)
{
    constexpr int kLevels = kMaxVariationDepth + 200;
    std::string text;
    for (int i = 0; i < kLevels; ++i)
        text += "B[AA]<V ";
    text += "B[AA];";
    for (int i = 0; i < kLevels; ++i)
        text += "/V>;";
    text += "W[CC];";
    TypeParam record;
    load(record, text);
    const auto* root = record.Content()->CurrentSub();
    EXPECT_EQ(root->Count(), 2);
    int depth = 0;
    for (const auto* node = root->HeadNode(); node->SubSteps(); node = node->SubSteps()->leftmost()->HeadNode())
        ++depth;
    EXPECT_EQ(depth, kMaxVariationDepth);
}

TYPED_TEST(QipuMoveText, RootTextsByTheirMarkup)
{
    struct Case {
        const char* text;
        int lines;
        int references;
    };
    const Case cases[] = {
        {"B[DD];W[QQ];", 1, 0},
        {"B[DD];\r\n<M B[DD];B[EE];/M>\r\n", 2, 0},
        {"B[DD];\r\n<M B[DD];/M>\r\n<R B[DD];/R>\r\n<R B[EE];/R>\r\n<R B[FF];/R>\r\n", 5, 3},
        // Reference lines written without a main solution are read too.
        {"B[DD];\r\n<R B[DD];/R>\r\n<R B[EE];/R>\r\n", 3, 2},
        // A main solution without its closing: only the references after it are read.
        {"B[DD];<M B[EE];<R B[FF];/R>", 2, 1},
    };
    for (const Case& c : cases) {
        TypeParam record;
        load(record, c.text);
        EXPECT_EQ(record.Content()->Count(), c.lines) << c.text;
        EXPECT_EQ(record.GetRefNum(), c.references) << c.text;
    }
}

}  // namespace
