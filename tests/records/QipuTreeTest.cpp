// The record tree: building it move by move, bounding boxes, root lines and their switching, clearing
// and destroying.
#include <gtest/gtest.h>

#include <string>

#include "tests/records/QipuTestSupport.h"
#include "tests/support/MessageRecorder.h"

namespace {

using namespace records;
using namespace qiputest;

// Stateless fixture; TYPED_TEST_SUITE runs every test below once for each type in RecordTypes,
// under the names RecordTypeNames gives.
template <typename Q>
class QipuTree : public ::testing::Test {};
TYPED_TEST_SUITE(QipuTree, RecordTypes, RecordTypeNames);

TYPED_TEST(QipuTree, CreatesAnEmptyRecordOnItsSetupPosition)
{
    TypeParam record;
    EXPECT_TRUE(record.isOnInit);
    EXPECT_EQ(record.CurrentStep, nullptr);
    EXPECT_EQ(record.GetCurrentStep(), nullptr);
    EXPECT_EQ(record.Content()->Count(), 0);
    EXPECT_EQ(record.Content()->parent(), nullptr);
    EXPECT_EQ(record.BoardSize, 0);
    EXPECT_EQ(record.QipuType, TEditType::teNormal);
    EXPECT_EQ((BoundingBox{record.mostLeft(), record.mostTop(), record.mostRight(), record.mostBottom()}), BoundingBox{});
    const auto* init = record.InitStep();
    EXPECT_EQ(init->x + init->y + init->sColor, 0);
    // The setup node comes with a request handler already attached, and ClearAll keeps it in
    // place.
    EXPECT_TRUE(static_cast<bool>(init->OnRequest));
    // A new setup node starts with DrawThingsURI 1. A move whose drawing block is rejected on load
    // also reads 1, while a copied head reads 0.
    EXPECT_EQ(init->DrawThingsURI, 1u);
}

TYPED_TEST(QipuTree, AddingAtAMoveWithASuccessorOpensVariations)
{
    TypeParam record;
    // Every AddStep sends one message, so the four calls give four "1" entries, including the two
    // calls that open variations.
    Messages messages;
    messages.attach(record);
    auto* d4 = record.AddStep(4, 4, 1);
    record.AddStep(16, 16, 2);
    record.GotoStep(-2);
    ASSERT_EQ(record.CurrentStep, d4);
    // D4 already has Q16 after it, so this move opens the first variation instead of replacing
    // Q16.
    auto* r3 = record.AddStep(17, 3, 2);
    record.GotoStep(-2);  // from the head of the variation back to the move it branches off
    ASSERT_EQ(record.CurrentStep, d4);
    auto* c17 = record.AddStep(3, 17, 2);

    // Variations are written right after the move they branch from, in the order they were added,
    // and before the main continuation.
    EXPECT_EQ(rootText(record), "B[DD]<V W[RC];/V><V W[CR];/V>;W[QQ];\r\n");
    EXPECT_EQ(messages.sent, (std::vector<std::string>{"1", "1", "1", "1"}));
    ASSERT_NE(d4->SubSteps(), nullptr);
    EXPECT_EQ(d4->SubSteps()->Count(), 2);
    EXPECT_EQ(d4->SubSteps()->parent(), d4);
    // Each variation restarts the move count at 1, and every head is the HeadNode of the line that
    // holds it.
    for (const auto* head : {d4, r3, c17}) {
        EXPECT_EQ(head->StepCount(), 1);
        EXPECT_EQ(head->parent()->HeadNode(), head);
    }
    // A variation line's parent is the move it branches from, while parentM is the set of lines
    // hanging from that move.
    EXPECT_EQ(r3->parent()->parent(), d4);
    EXPECT_EQ(r3->parent()->parentM(), d4->SubSteps());
    // CheckNode finds a move by name among the next move and the variation heads, and the
    // lower-case "c17" matches as well.
    EXPECT_EQ(d4->CheckNode("R3"), r3);
    EXPECT_EQ(d4->CheckNode("c17"), c17);
    EXPECT_EQ(d4->CheckNode("Q16"), d4->nextNode());
}

TYPED_TEST(QipuTree, PlainLineAddStepExtendsTheCurrentVariation)
{
    TypeParam record;
    load(record, "B[DD];W[QQ];");
    auto* line = record.Content()->CurrentSub();
    auto* d4 = line->HeadNode();
    record.SetCurrentStep(d4);
    // The line's own AddStep at d4, which already has W[QQ] after it, opens a variation. The next
    // call extends that variation, so c17 follows r3 as its move 2.
    auto* r3 = line->AddStep(17, 3, 2);
    auto* c17 = line->AddStep(3, 17, 1);
    EXPECT_EQ(rootText(record), "B[DD]<V W[RC];B[CR];/V>;W[QQ];\r\n");
    EXPECT_EQ(c17->preNode(), r3);
    EXPECT_EQ(c17->StepCount(), 2);
    EXPECT_EQ(d4->SubSteps()->CurrentTotalStep(), 2);
    // The line takes in the moves that went into its variations.
    EXPECT_EQ(line->box(), (BoundingBox{3, 3, 17, 17}));
}

TYPED_TEST(QipuTree, BoundingBoxesTakeBoardMovesOnly)
{
    TypeParam record;
    // Passes and handicap entries count as moves but never enter the box; while they are the only
    // moves, the edges read -1.
    record.AddStep(0, rows::kPass, 1);
    record.AddStep(4, rows::kHandicap, 1);
    EXPECT_EQ(record.mostLeft(), -1);
    EXPECT_EQ(record.mostBottom(), -1);
    record.AddStep(4, 16, 1);
    record.AddStep(10, 3, 2);
    // Edges are ordered left, top, right, bottom. x runs 4..10 and y runs 3..16 over the two board
    // moves.
    EXPECT_EQ((BoundingBox{record.mostLeft(), record.mostTop(), record.mostRight(), record.mostBottom()}),
              (BoundingBox{4, 3, 10, 16}));
    // The count includes the pass and the handicap entry: 2 + 2 = 4.
    EXPECT_EQ(record.Count(), 4);
    // A line whose only moves before a variation are passes takes the variation's box whole.
    TypeParam passes;
    load(passes, "B[WW]<V W[DD];W[EF];/V>;");
    EXPECT_EQ(passes.Content()->CurrentSub()->box(), (BoundingBox{4, 4, 5, 6}));
}

// Root lines: main, main solution, three references (second moves FF, GG, HH).
constexpr const char* kRoots = "B[DD];W[QQ];\r\n<M B[DD];B[EE];/M>\r\n<R B[DD];W[FF];/R>\r\n<R B[DD];W[GG];/R>\r\n"
                               "<R B[DD];W[HH];/R>\r\n";

// Only the current root line's text, without the line break that rootText adds after each line.
template <typename Q>
std::string currentRootText(const Q& record)
{
    return record.Content()->CurrentSub()->SGFStr();
}

TYPED_TEST(QipuTree, SwitchesBetweenRootLines)
{
    TypeParam record;
    load(record, kRoots);
    ASSERT_EQ(rootText(record), kRoots);
    record.GotoStep(-5);

    // Only the <R> lines count as references, so the <M> line is not included in the 3.
    EXPECT_EQ(record.GetRefNum(), 3);
    EXPECT_EQ(currentRootText(record), "B[DD];W[QQ];");
    EXPECT_EQ(record.CurrentStep, record.Content()->CurrentSub()->HeadNode());

    record.GotoStep(-3);
    EXPECT_TRUE(record.SwitchToNextRef());  // on the main line: true, nothing switched, back at the head
    EXPECT_EQ(currentRootText(record), "B[DD];W[QQ];");
    EXPECT_EQ(record.GetCurrentSteps(), 1);

    // References are numbered from 1 in text order, so 2 is the W[GG] line. Each switch puts the
    // cursor on the new line's head.
    EXPECT_TRUE(record.SwitchToRefNum(2));
    EXPECT_EQ(currentRootText(record), "B[DD];W[GG];");
    EXPECT_EQ(record.CurrentStep, record.Content()->CurrentSub()->HeadNode());
    EXPECT_TRUE(record.SwitchToNextRef());
    EXPECT_EQ(currentRootText(record), "B[DD];W[HH];");
    // Past the last reference SwitchToNextRef fails and stays put; SwitchToPreRef fails the same
    // way before the first reference.
    EXPECT_FALSE(record.SwitchToNextRef());
    EXPECT_EQ(currentRootText(record), "B[DD];W[HH];");
    EXPECT_TRUE(record.SwitchToPreRef());
    EXPECT_TRUE(record.SwitchToPreRef());
    EXPECT_EQ(currentRootText(record), "B[DD];W[FF];");
    EXPECT_FALSE(record.SwitchToPreRef());

    EXPECT_TRUE(record.SwitchToMainSolve());
    EXPECT_EQ(currentRootText(record), "B[DD];B[EE];");
    EXPECT_TRUE(record.SwitchToMain());
    EXPECT_EQ(currentRootText(record), "B[DD];W[QQ];");
    // Asking for number 4 with three references fails and leaves the main line current.
    EXPECT_FALSE(record.SwitchToRefNum(4));
    EXPECT_EQ(currentRootText(record), "B[DD];W[QQ];");
}

TYPED_TEST(QipuTree, DeletesReferenceLinesByNumber)
{
    TypeParam record;
    load(record, kRoots);
    record.SwitchToRefNum(2);
    record.GotoStep(-5);  // the cursor stands in the line about to go
    // A number beyond the references changes nothing.
    EXPECT_FALSE(record.DeleteRefNum(9));
    EXPECT_EQ(record.GetRefNum(), 3);
    // Both calls return false here; only GetRefNum shows that the second call removed the W[GG]
    // line.
    EXPECT_FALSE(record.DeleteRefNum(2));
    EXPECT_EQ(record.GetRefNum(), 2);
    EXPECT_EQ(rootText(record), "B[DD];W[QQ];\r\n<M B[DD];B[EE];/M>\r\n<R B[DD];W[FF];/R>\r\n<R B[DD];W[HH];/R>\r\n");
    EXPECT_EQ(record.Content()->Count(), 4);
    // The cursor was in the removed line, so the main line becomes current with the cursor on its
    // head. The 4 lines left are the main line, the main solution and two references.
    EXPECT_EQ(currentRootText(record), "B[DD];W[QQ];");
    EXPECT_EQ(record.CurrentStep, record.Content()->CurrentSub()->HeadNode());
}

TYPED_TEST(QipuTree, SwitchingFailsWithoutTheLine)
{
    TypeParam record;
    load(record, "B[DD];W[QQ];");
    // With only a main line there is no main solution or reference to switch to, and the current
    // line is kept.
    EXPECT_FALSE(record.SwitchToMainSolve());
    EXPECT_FALSE(record.SwitchToRef());
    EXPECT_EQ(currentRootText(record), "B[DD];W[QQ];");
    EXPECT_EQ(record.GetRefNum(), 0);
    TypeParam empty;
    // An empty record has no main line either, so even SwitchToMain fails.
    EXPECT_FALSE(empty.SwitchToMain());
    EXPECT_FALSE(empty.SwitchToNextRef());
    EXPECT_EQ(empty.GetRefNum(), 0);
}

TYPED_TEST(QipuTree, CreatedRootLinesStartWithACopyOfTheFirstMove)
{
    TypeParam record;
    load(record, "B[DD]<C first/C><T ADD/T>;W[QQ];");
    auto* head = record.Content()->CurrentSub()->HeadNode();
    head->DrawingData = {{TDrawingType::tdLine, {{0.1f, 0.2f}, {0.3f, 0.4f}}}};
    // hookNode makes the head's drawings take part in writing. The written main head carries a D
    // tag, while the copies made below do not.
    record.hookNode(*head);

    // CreateRef adds a reference line starting with a copy of the current line's head and moves
    // the cursor onto that copy.
    record.CreateRef();
    auto* ref = record.Content()->CurrentSub();
    EXPECT_EQ(ref->selfType, TListType::tlRef);
    ASSERT_EQ(record.CurrentStep, ref->HeadNode());
    const auto* copy = record.CurrentStep;
    EXPECT_NE(copy, head);
    EXPECT_EQ(copy->x, 4);
    EXPECT_EQ(copy->Comment, "first");
    EXPECT_EQ(copy->GraphStr, "ADD");
    EXPECT_EQ(copy->DrawingData, head->DrawingData);
    // The copy keeps the drawings, but its DrawThingsURI is 0 rather than the 1 a fresh setup node
    // has.
    EXPECT_EQ(copy->DrawThingsURI, 0u);

    // A main solution made later lands right of the reference line.
    record.CreateMainSolve();
    EXPECT_EQ(rootText(record),
              "B[DD]<C first/C><T ADD/T><D 50/D>;W[QQ];\r\n<R B[DD]<C first/C><T ADD/T>;/R>\r\n"
              "<M B[DD]<C first/C><T ADD/T>;/M>\r\n");
    EXPECT_EQ(record.Content()->Count(), 3);

    TypeParam empty;
    // With no line to copy from, an empty reference line is added and the cursor stays null.
    empty.CreateRef();
    EXPECT_EQ(empty.Content()->Count(), 1);
    EXPECT_EQ(empty.CurrentStep, nullptr);
    EXPECT_EQ(rootText(empty), "<R /R>\r\n");
}

TYPED_TEST(QipuTree, ClearAllKeepsOnlyTheBoardSettingsAndDrawingData)
{
    TypeParam record;
    load(record, "B[DD];W[QQ];");
    record.MatchName = "name";
    record.WPlayer = "white";
    record.MainVersion = 3;
    record.BoardSize = 13;
    record.QipuType = TEditType::teSihuo;
    record.RefDataURL = "side.dat";
    record.DrawingDataStream = {1, 2, 3};
    record.isOnInit = false;
    record.InitStep()->Comment = "setup";
    record.InitDrawing() = {{TDrawingType::tdCircle, {{0.5f, 0.5f}, {0.6f, 0.6f}}}};

    // ClearAll resets texts, versions, lines, cursor and the setup node. It leaves board size,
    // edit type, side-file link and drawing bytes untouched.
    record.ClearAll();
    EXPECT_EQ(record.MatchName, "");
    EXPECT_EQ(record.WPlayer, "");
    EXPECT_EQ(record.MainVersion, 0);
    EXPECT_EQ(record.BoardSize, 13);
    EXPECT_EQ(record.QipuType, TEditType::teSihuo);
    EXPECT_EQ(record.RefDataURL, "side.dat");
    EXPECT_EQ(record.DrawingDataStream, (std::vector<std::uint8_t>{1, 2, 3}));
    // isOnInit goes back to true even though it was set to false above.
    EXPECT_TRUE(record.isOnInit);
    EXPECT_EQ(record.CurrentStep, nullptr);
    EXPECT_EQ(record.Content()->Count(), 0);
    EXPECT_EQ(record.InitStep()->Comment, "");
    // Setup drawings belong to the setup node and go with it.
    EXPECT_TRUE(record.InitDrawing().empty());
    EXPECT_TRUE(static_cast<bool>(record.InitStep()->OnRequest));
}

TYPED_TEST(QipuTree, ClearingASetForgetsItsCurrentLine)
{
    TypeParam record;
    load(record, "B[DD];W[QQ];");
    // The second plain text is added as another line beside the first, so the set holds 2 lines.
    load(record, "B[EE];");
    auto* set = record.Content();
    ASSERT_EQ(set->Count(), 2);
    // Clear on the set empties it, forgets its current line and sets its box edges back to -1.
    set->Clear();
    EXPECT_EQ(set->CurrentSub(), nullptr);
    EXPECT_EQ(set->leftmost(), nullptr);
    EXPECT_EQ(set->Count(), 0);
    EXPECT_EQ(set->mostLeft(), -1);
    // A plain line is linked right of the current line; with none it becomes the first line.
    record.CurrentStep = nullptr;
    load(record, "B[FF];W[GG];");
    EXPECT_EQ(rootText(record), "B[FF];W[GG];\r\n");
    EXPECT_EQ(set->Count(), 1);
}

TYPED_TEST(QipuTree, ParsingRootMarkupDropsACursorIntoTheOldLines)
{
    TypeParam record;
    load(record, "B[DD];W[QQ];");
    ASSERT_NE(record.CurrentStep, nullptr);
    // Root markup makes ParseContent return null and clears the cursor. The main line is then
    // written empty, before the <M> line.
    EXPECT_EQ(record.ParseContent("<M B[EE];/M>"), nullptr);
    EXPECT_EQ(record.CurrentStep, nullptr);
    EXPECT_EQ(rootText(record), "\r\n<M B[EE];/M>\r\n");
    // A plain line is added beside the others and keeps the cursor.
    load(record, "B[CC];");
    auto* cursor = record.CurrentStep;
    // Called without load, ParseContent leaves CurrentStep on the move that load put it on.
    record.ParseContent("W[RR];");
    EXPECT_EQ(record.CurrentStep, cursor);
    record.ClearContent();
    EXPECT_EQ(record.CurrentStep, nullptr);
    EXPECT_EQ(record.Content()->Count(), 0);
}

TYPED_TEST(QipuTree, DestroysVeryDeepTreesWithoutRecursion)
{
    // Records everything shown during the test; the check after the block covers building, walking
    // and destroying.
    testsupport::MessageRecorder shown;
    // 60000 nested variations, so any walk or destructor that recursed once per level would go
    // 60000 calls deep.
    constexpr int kDepth = 60000;
    {
        TypeParam record;
        // Each level: a move after the cursor, back to the cursor, a variation there. Added through the
        // cursor's own line, so building stays linear.
        auto* cursor = record.AddStep(1, 1, 1);
        for (int level = 0; level < kDepth; ++level) {
            auto* line = cursor->parent();
            // First a successor at (2,2), so that the next add at the same cursor has to open a
            // variation.
            record.CurrentStep = line->AddStep(2, 2, 2, cursor);
            record.GotoStep(-2);
            // This add finds the (2,2) successor and opens a variation one level deeper. Its head
            // becomes the new cursor, with x cycling through 3 to 12.
            cursor = line->AddStep(3 + level % 10, 3, 1, cursor);
            record.CurrentStep = cursor;
        }
        // The innermost head still counts as move 1 of its own line.
        EXPECT_EQ(cursor->StepCount(), 1);
        // Two parents up is the previous cursor, whose next move is the (2,2) successor added at
        // that level.
        EXPECT_EQ(cursor->parent()->parent()->nextNode()->x, 2);
        // Walking, writing and describing the deepest move do not recurse either.
        EXPECT_EQ(record.GetToCurrent(true).size(), std::size_t{6} * (kDepth + 1));
        const std::string text = rootText(record);
        // At least ten characters of text per level show that the writer reached the bottom.
        EXPECT_GT(text.size(), std::size_t{kDepth} * 10);
        record.SetCurrentStep(cursor);
        EXPECT_EQ(record.CurrentStep, cursor);
        // Nothing follows the deepest head, so adding there appends after it instead of branching.
        EXPECT_EQ(record.AddStep(5, 5, 2)->preNode(), cursor);
        // Switching to the main line puts the cursor back on the first move, at (1,1).
        record.SwitchToMain();
        EXPECT_EQ(record.CurrentStep->x, 1);
    }
    // The record was destroyed at the end of the block above, so an empty recorder means no
    // messages at any stage.
    EXPECT_TRUE(shown.messages().empty());
}

}  // namespace
