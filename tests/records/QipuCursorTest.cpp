// The record's cursor: navigation codes, the path text, adding and taking back moves, and editing the
// comment, marks, stones, problem texts and drawings under the cursor.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "records/MoveText.h"
#include "tests/records/QipuTestSupport.h"

namespace {

using namespace records;
using namespace qiputest;

// Operations on answer points, choices and branches belong to the problem variant only.
template <typename Q>
constexpr bool hasProblemQueries = requires(Q q) {
    q.checkIfInBranch();
    q.getChosenPoint();
    q.GetCurrentXuanze();
};
template <typename Node>
constexpr bool hasAnswerPoints = requires(Node n) { n.getchosenPoint(); };
// The fordead variant must offer branch, chosen-point and choice queries, and the forplay variant
// must not, so the if-constexpr blocks below compile for both record types.
static_assert(hasProblemQueries<records::fordead::TAliasQipu> && !hasProblemQueries<records::forplay::TAliasQipu>);
// Checked at node level as well: only the fordead node has getchosenPoint, which the move-text
// tests rely on.
static_assert(hasAnswerPoints<records::fordead::TStepNode> && !hasAnswerPoints<records::forplay::TStepNode>);

// Main line of 15 moves (m1..m15 at A1, B2, ...); after m3 a variation v1 (SA), v2 (SB); after v1 a
// nested variation d1 (TC).
std::string fifteenMoves()
{
    // Builds the fixture text that the suite's constructor loads, so every test starts from the
    // same tree.
    std::string text;
    for (int i = 1; i <= 15; ++i) {
        text += i % 2 ? 'B' : 'W';
        // Colour follows parity (odd i gives 'B') and both letters come from i, so i=1 writes
        // B[AA] and i=2 writes W[BB], as the path text further down expects.
        text += "[" + CorNumToStr(i) + CorNumToStr(i) + "]";
        if (i == 2)
            text += "<C two/C>";
        if (i == 3)
            text += "<V W[SA]<V B[TC];/V>;B[SB];/V>";
        // Tags and variations are written before the ';' that ends their move.
        text += ';';
    }
    return text;
}

template <typename Q>
class QipuCursor : public ::testing::Test {
protected:
    using Node = typename Q::Node;

    // Each test gets a freshly loaded record; the navigation test reloads per case instead of
    // relying on this.
    QipuCursor() { load(record, fifteenMoves()); }

    // Resolves the names used in the case tables: v1, v2 and d1 by walking into the variations
    // under m3 and v1, and any other name as "m" plus a main-line position, so "m12" becomes move
    // 12.
    Node* node(const std::string& name)
    {
        auto* main = record.Content()->leftmost();
        auto* m3 = main->getCurrentStepNode(3);
        auto* v1 = variationOf(m3, 0)->HeadNode();
        if (name == "v1")
            return v1;
        if (name == "v2")
            return v1->nextNode();
        if (name == "d1")
            return variationOf(v1, 0)->HeadNode();
        // A name without a number after its first letter makes std::stoi throw, so only the names
        // listed above and "mN" forms are valid.
        return main->getCurrentStepNode(std::stoi(name.substr(1)));
    }

    Q record;
};
// Every test runs once per record variant, with the names supplied by the support header.
TYPED_TEST_SUITE(QipuCursor, RecordTypes, RecordTypeNames);

TYPED_TEST(QipuCursor, NavigationCodes)
{
    // One navigation step: the cursor and setup flag before, the code passed to GotoStep, and the
    // cursor and flag it must leave.
    struct Case {
        const char* from;
        bool onInit;
        int code;
        const char* to;
        bool onInitAfter;
    };
    // Read from the table: -3 steps forward, clamping at the line's end; -2 steps back, out of a
    // variation to its branch move; -4 and -5 go to the first and last move of the cursor's line;
    // -7 and -6 jump ten moves back or forward, clamping; -1 goes to the main line's first move.
    // Codes 0 and 5 change nothing.
    const Case cases[] = {
        {"m5", false, -3, "m6", false},   {"m15", true, -3, "m15", false}, {"m3", false, -3, "m4", false},
        {"v1", false, -3, "v2", false},   {"m5", true, -7, "m1", true},    {"m15", false, -7, "m5", false},
        {"m3", false, -6, "m13", false},  {"m8", true, -6, "m15", false},  {"m1", true, -2, "m1", false},
        {"m4", false, -2, "m3", false},   {"v1", false, -2, "m3", false},  {"v2", false, -2, "v1", false},
        {"d1", true, -2, "v1", false},    {"v2", false, -4, "v1", false},  {"v1", false, -5, "v2", false},
        {"m7", false, -4, "m1", false},   {"m7", true, -5, "m15", false},  {"m7", true, -1, "m1", true},
        {"v2", false, -1, "m1", false},   {"m7", true, 0, "m7", true},     {"m7", false, 5, "m7", false},
    };
    // Reloading per case keeps one case's navigation from changing where the next one starts.
    for (const Case& c : cases) {
        this->record.ClearAll();
        load(this->record, fifteenMoves());
        this->record.SetCurrentStep(this->node(c.from));
        this->record.isOnInit = c.onInit;
        this->record.GotoStep(c.code);
        auto* expected = this->node(c.to);
        EXPECT_EQ(this->record.CurrentStep, expected) << c.from << " " << c.code;
        EXPECT_EQ(this->record.isOnInit, c.onInitAfter) << c.from << " " << c.code;
        // Navigation must also make the target the current node of its own line, not just set
        // CurrentStep.
        EXPECT_EQ(expected->parent()->CurrentNode(), expected) << c.from << " " << c.code;
    }
    // With no moves, navigation leaves the cursor null and the record on the setup position.
    TypeParam empty;
    empty.GotoStep(-3);
    EXPECT_EQ(empty.CurrentStep, nullptr);
    EXPECT_TRUE(empty.isOnInit);
}

TYPED_TEST(QipuCursor, PathTextFromTheRoot)
{
    auto& record = this->record;
    record.isOnInit = false;
    record.SetCurrentStep(this->node("d1"));
    // With true the path is a flat move list; with false the moves of the cursor's own variation
    // line are wrapped in braces.
    EXPECT_EQ(record.GetToCurrent(true), "B[AA];W[BB]<C two/C>;B[CC];W[SA];B[TC];");
    EXPECT_EQ(record.GetToCurrent(false), "B[AA];W[BB]<C two/C>;B[CC];W[SA];{B[TC];}");
    record.SetCurrentStep(this->node("v2"));
    EXPECT_EQ(record.GetToCurrent(false), "B[AA];W[BB]<C two/C>;B[CC];{W[SA];B[SB];}");
    record.SetCurrentStep(this->node("m2"));
    // A cursor on the main line produces no braces.
    EXPECT_EQ(record.GetToCurrent(false), "B[AA];W[BB]<C two/C>;");
    record.isOnInit = true;
    // On the setup position the path is empty whatever the cursor is.
    EXPECT_EQ(record.GetToCurrent(true), "");
    // The path text cuts back into its items.
    record.isOnInit = false;
    record.SetCurrentStep(this->node("d1"));
    std::string path = record.GetToCurrent(true);
    int items = 0;
    // Each CutStepStr call removes one item from the front of path and returns it, and it returns
    // empty once nothing is left; the five items are AA, BB (with its comment), CC, SA and TC.
    while (!CutStepStr(path).empty())
        ++items;
    EXPECT_EQ(items, 5);
}

// Setting the cursor leaves isOnInit alone but marks the whole path to it as current, from the
// root set down.
TYPED_TEST(QipuCursor, SettingTheCursorMarksThePath)
{
    auto& record = this->record;
    auto* d1 = this->node("d1");
    record.isOnInit = true;
    record.SetCurrentStep(d1);
    EXPECT_TRUE(record.isOnInit);
    EXPECT_EQ(record.CurrentStep, d1);
    // The main line's current node becomes the branch move m3, not the cursor itself.
    EXPECT_EQ(record.Content()->CurrentSub()->CurrentNode(), this->node("m3"));
    auto* v1 = this->node("v1");
    EXPECT_EQ(this->node("m3")->SubSteps()->CurrentSub(), v1->parent());
    EXPECT_EQ(v1->parent()->CurrentNode(), v1);
    EXPECT_EQ(v1->SubSteps()->CurrentSub(), d1->parent());

    TypeParam other;
    load(other, "B[DD];");
    // A node that is not in this tree is ignored, while nullptr is accepted and clears the cursor.
    record.SetCurrentStep(other.CurrentStep);  // a move of another record changes nothing
    EXPECT_EQ(record.CurrentStep, d1);
    record.SetCurrentStep(nullptr);
    EXPECT_EQ(record.CurrentStep, nullptr);
}

TYPED_TEST(QipuCursor, CountsAndPositions)
{
    auto& record = this->record;
    record.isOnInit = true;
    // On the setup position no move is addressable and both counts are zero.
    EXPECT_EQ(record.GetCurrentStepNode(5), nullptr);
    EXPECT_EQ(record.GetTotalSteps(), 0);
    EXPECT_EQ(record.GetCurrentSteps(), 0);
    EXPECT_EQ(record.GetCurrentColor(), 1);  // the colour does not look at the setup flag
    record.isOnInit = false;
    // Off the setup position, asking for a move by number also moves the cursor there.
    EXPECT_EQ(record.GetCurrentStepNode(5), this->node("m5"));
    EXPECT_EQ(record.CurrentStep, this->node("m5"));
    EXPECT_EQ(record.GetCurrentSteps(), 5);
    EXPECT_EQ(record.CurrentTotalSteps(), 5);
    EXPECT_EQ(record.GetTotalSteps(), 15);
    // Positions count from 1, so 0 and anything past the 15 main-line moves give null.
    EXPECT_EQ(record.GetCurrentStepNode(16), nullptr);
    EXPECT_EQ(record.GetCurrentStepNode(0), nullptr);
    EXPECT_EQ(record.GetCurrentColor(), 1);
    record.GotoStep(-3);
    // The colour follows the cursor: m6 is a white move, giving 2.
    EXPECT_EQ(record.GetCurrentColor(), 2);

    // As the assertions show, the call returns how many moves follow the given one in its line
    // (m12 is followed by m13 to m15, giving 3) and moves the cursor to that line's last move. The
    // total at the end shows no move is removed.
    EXPECT_EQ(record.DeleteCurrentSub(this->node("m12")), 3);
    EXPECT_EQ(record.CurrentStep, this->node("m15"));
    EXPECT_EQ(record.DeleteCurrentSub(this->node("v1")), 1);
    EXPECT_EQ(record.CurrentStep, this->node("v2"));
    EXPECT_EQ(record.DeleteCurrentSub(nullptr), 0);
    EXPECT_EQ(record.GetTotalSteps(), 15);  // nothing was deleted

    // Only the problem variant can say whether the cursor is inside a variation; v2 is, m3 is not,
    // and a record without moves is not.
    if constexpr (isProblem<TypeParam>) {
        EXPECT_TRUE(record.checkIfInBranch());
        record.SetCurrentStep(this->node("m3"));
        EXPECT_FALSE(record.checkIfInBranch());
        EXPECT_FALSE(TypeParam().checkIfInBranch());
    }
}

TYPED_TEST(QipuCursor, CheckNodeFindsTheNextMoveOrAVariationHead)
{
    TypeParam record;
    // After CC: next move EE; variation heads DD, DD and QQ, the last one current.
    load(record, "B[CC]<V W[DD]<C a/C>;/V><V W[DD]<C b/C>;/V><V W[QQ];/V>;W[EE];");
    // The first move CC has one next move and three variation lines, two of them starting on the
    // same point.
    auto* cc = record.Content()->CurrentSub()->HeadNode();
    auto* set = cc->SubSteps();
    // Loading leaves the last variation current, and the search starts from that line.
    ASSERT_EQ(set->CurrentSub(), set->rightmost());
    EXPECT_EQ(cc->CheckNode("E5"), cc->nextNode());
    // Lines to the left are searched from near to far.
    auto* found = cc->CheckNode("d4");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Comment, "b");
    // A hit also selects its line in the set and its node in the line, as SetCurrentStep does.
    EXPECT_EQ(set->CurrentSub(), found->parent());
    EXPECT_EQ(found->parent()->CurrentNode(), found);
    EXPECT_EQ(cc->CheckNode("Q16")->parent(), set->rightmost());
    EXPECT_EQ(cc->CheckNode("K10"), nullptr);
    // A column without a row, or a row with trailing letters, finds nothing.
    EXPECT_EQ(cc->CheckNode("Q"), nullptr);
    EXPECT_EQ(cc->CheckNode("Q1x"), nullptr);
    EXPECT_EQ(cc->nextNode()->CheckNode("E5"), nullptr);  // no next move and no variations
}

TYPED_TEST(QipuCursor, AddStepAfterAddToLastAppends)
{
    TypeParam record;
    Messages messages;
    // Messages records what the record sends out, so each successful add can be counted.
    messages.attach(record);
    auto* d4 = record.AddToLast("B[DD]");
    ASSERT_NE(d4, nullptr);
    EXPECT_FALSE(record.isOnInit);
    // Blanks around the item are trimmed; the added move becomes the cursor and gets the
    // drawing-offset handler.
    auto* q16 = record.AddToLast(" W[QQ] ");
    EXPECT_EQ(record.CurrentStep, q16);
    EXPECT_TRUE(static_cast<bool>(q16->OnRequest));
    // AddStep takes column, row and colour and appends after the cursor move.
    auto* e5 = record.AddStep(5, 5, 1);
    ASSERT_NE(e5, nullptr);
    EXPECT_EQ(e5->preNode(), q16);
    EXPECT_EQ(rootText(record), "B[DD];W[QQ];B[EE];\r\n");
    // Each successful add sends exactly one "1".
    EXPECT_EQ(messages.sent, (std::vector<std::string>{"1", "1", "1"}));

    // Items that are not moves add nothing and send nothing.
    for (const char* item : {"X[DD]", "B[IQ]", "B(DD)", "B[", ""})
        EXPECT_EQ(record.AddToLast(item), nullptr) << item;
    // With e5 given explicitly this add is refused and sends nothing, as the unchanged message
    // count confirms.
    EXPECT_EQ(record.AddStep(6, 6, 2, e5), nullptr);
    EXPECT_EQ(messages.sent.size(), 3u);
    // The colour letter must be upper case, while a pass reads in either case.
    EXPECT_EQ(record.AddToLast("w[ww]"), nullptr);
    auto* pass = record.AddToLast("W[wW]");
    EXPECT_EQ(pass->y, rows::kPass);
    // A "z" item is a handicap: the digit becomes x and y takes the handicap row.
    auto* handicap = record.AddToLast("B[z4]");
    EXPECT_EQ(handicap->x, 4);
    EXPECT_EQ(handicap->y, rows::kHandicap);
    // A handicap count that is not a number throws rather than being refused quietly.
    EXPECT_THROW(record.AddToLast("B[Zx]"), ConversionError);
}

TYPED_TEST(QipuCursor, UndoTakesBackTheLastMoveOfALine)
{
    struct Case {
        const char* text;
        // A cursorMove of 0 puts the cursor on the head of the variation under the first move.
        int cursorMove;  // position in the main line; 0: the head of the first move's variation
        bool result;
        const char* after;
    };
    // Only the last move of a line can be taken back: the first of two main-line moves is refused,
    // a one-move variation disappears with its markup, and a record's only move empties it.
    const Case cases[] = {
        {"B[DD];W[EE];", 1, false, "B[DD];W[EE];\r\n"},
        {"B[DD];W[EE];", 2, true, "B[DD];\r\n"},
        {"B[DD]<V W[FF];/V>;W[EE];", 0, true, "B[DD];W[EE];\r\n"},
        {"B[DD];", 1, true, ""},
    };
    for (const Case& c : cases) {
        TypeParam record;
        load(record, c.text);
        auto* main = record.Content()->CurrentSub();
        auto* cursor = c.cursorMove ? main->getCurrentStepNode(c.cursorMove) : variationOf(main->HeadNode(), 0)->HeadNode();
        record.SetCurrentStep(cursor);
        // Where the cursor must end: the previous move, the branch move when a variation went
        // away, or unchanged when Undo refused.
        auto* before = c.cursorMove > 1 ? cursor->preNode() : c.cursorMove == 0 ? main->HeadNode() : cursor;
        Messages messages;
        messages.attach(record);
        EXPECT_EQ(record.Undo(), c.result) << c.text;
        EXPECT_EQ(rootText(record), c.after) << c.text;
        // A successful Undo sends one "2"; a refused one sends nothing.
        EXPECT_EQ(messages.sent, c.result ? std::vector<std::string>{"2"} : std::vector<std::string>{}) << c.text;
        // Taking back the only move leaves no cursor, the setup position and a root set with no
        // lines.
        if (std::string(c.after).empty()) {
            EXPECT_EQ(record.CurrentStep, nullptr);
            EXPECT_TRUE(record.isOnInit);
            EXPECT_EQ(record.Content()->Count(), 0);
        } else {
            EXPECT_EQ(record.CurrentStep, before) << c.text;
            EXPECT_EQ(before->parent()->CurrentNode(), before) << c.text;
            // The record's own count follows the current line of the root set.
            EXPECT_EQ(record.Count(), record.Content()->CurrentSub()->Count()) << c.text;
        }
    }
    TypeParam empty;
    EXPECT_FALSE(empty.Undo());
}

TYPED_TEST(QipuCursor, UndoKeepsTheMoveWhenTheHandlerMovedTheCursor)
{
    TypeParam record;
    load(record, "B[DD];W[EE];");
    // The handler runs during Undo; moving the cursor back a move from it must make Undo return
    // false and keep both moves.
    record.OnSendOut = [&](std::string& msg) {
        if (msg == "2")
            record.GotoStep(-2);
    };
    EXPECT_FALSE(record.Undo());
    EXPECT_EQ(rootText(record), "B[DD];W[EE];\r\n");
}

TYPED_TEST(QipuCursor, CommentsMarksAndStonesGoToTheSetupOrTheCursor)
{
    auto& record = this->record;
    Messages messages;
    messages.attach(record);
    // On the setup position comment, marks and stones go to the setup node.
    record.isOnInit = true;
    record.AddCurrentComment("setup comment");
    record.AddCurrentGraph("ADD");
    // A stone is written as its colour letter and then a letter for each coordinate, so (1, 2,
    // black) becomes "BAB".
    record.AddCurrentShape(1, 2, 1);
    EXPECT_EQ(record.InitStep()->Comment, "setup comment");
    EXPECT_EQ(record.GetCurrentComment(), "setup comment");
    EXPECT_EQ(record.GetCurrentGraph(), "ADD");
    EXPECT_EQ(record.InitStep()->ShapeStr, "BAB");
    EXPECT_EQ(record.GetCurrentEndType(), TNodeEndType::tneNone);

    // Off the setup position the same calls go to the cursor move, which the loaded fixture
    // provides.
    record.isOnInit = false;
    auto* cursor = record.CurrentStep;
    cursor->NodeEnd = TNodeEndType::tneSolve;
    EXPECT_EQ(record.GetCurrentEndType(), TNodeEndType::tneSolve);
    record.AddCurrentComment("move comment");
    EXPECT_EQ(record.GetCurrentComment(), "move comment");
    struct Mark {
        const char* entry;
        const char* after;
    };
    // Each mark entry is a type letter and a point. An entry on a point that already has a mark
    // changes nothing, whatever its letter case. A short entry is ignored, and an empty one clears
    // all marks.
    const Mark marks[] = {
        {"ADD", "ADD"},       {"Bdd", "ADD"},  // a point carries one mark, whatever the letter case
        {"BEE", "ADDBEE"},    {"A", "ADDBEE"},  {"CPP", "ADDBEECPP"},
        {"", ""},
    };
    for (const Mark& mark : marks) {
        record.AddCurrentGraph(mark.entry);
        EXPECT_EQ(cursor->GraphStr, mark.after) << mark.entry;
    }
    record.AddCurrentGraph("ADD");
    // The point lookup trims blanks and ignores case, but only an exact two-letter point matches.
    EXPECT_TRUE(cursor->CheckInGraph("dd"));
    EXPECT_TRUE(cursor->CheckInGraph(" DD "));
    EXPECT_FALSE(cursor->CheckInGraph("D"));
    EXPECT_FALSE(cursor->CheckInGraph("DDD"));
    EXPECT_FALSE(cursor->CheckInGraph("EE"));

    record.AddCurrentShape(1, 1, 1);
    // Stones are not checked against existing ones, while points off the board (22 or 0) are not
    // added.
    record.AddCurrentShape(1, 1, 2);  // a stone on a point that has one is still added
    record.AddCurrentShape(22, 1, 1);
    record.AddCurrentShape(0, 5, 1);
    EXPECT_EQ(cursor->ShapeStr, "BAAWAA");

    // Across all the calls above only two kinds of message are sent, "4" eight times and "3" three
    // times.
    std::map<std::string, int> counts;
    for (const auto& msg : messages.sent)
        ++counts[msg];
    EXPECT_EQ(counts["4"], 8);
    EXPECT_EQ(counts["3"], 3);
    EXPECT_EQ(counts.size(), 2u);

    // With no cursor, writes fall back to the setup node while reads of the cursor comment give
    // empty.
    TypeParam empty;  // without a cursor the setup node is the target even off the setup position
    empty.isOnInit = false;
    empty.AddCurrentComment("x");
    EXPECT_EQ(empty.InitStep()->Comment, "x");
    EXPECT_EQ(empty.GetCurrentComment(), "");
    EXPECT_EQ(empty.GetCapInfo(), "");
}

TYPED_TEST(QipuCursor, ProblemTextsOfTheSetupAndTheCursor)
{
    // Only the problem variant has choice and answer-point texts.
    if constexpr (isProblem<TypeParam>) {
        auto& record = this->record;
        record.InitStep()->Comment = "choose one";
        record.InitStep()->chosenPointStr = "AABB";
        record.CurrentStep->xuanzeStr = "A or B";
        record.CurrentStep->chosenPointStr = "CC";
        record.isOnInit = true;
        // On the setup position the choice text is the setup comment, not a separate field.
        EXPECT_EQ(record.GetCurrentXuanze(), "choose one");
        EXPECT_EQ(record.getChosenPoint(), "AABB");
        record.isOnInit = false;
        EXPECT_EQ(record.GetCurrentXuanze(), "A or B");
        EXPECT_EQ(record.getChosenPoint(), "CC");
        // A null cursor off the setup position yields empty texts instead of failing.
        record.CurrentStep = nullptr;
        EXPECT_EQ(record.GetCurrentXuanze(), "");
        EXPECT_EQ(record.getChosenPoint(), "");
    }
}

TYPED_TEST(QipuCursor, PreparesDrawingsOfTheTarget)
{
    using D = TDrawingType;
    struct Case {
        std::vector<D> methods;
        std::vector<D> kinds;
    };
    // A line or circle drawing is added only if none of that kind exists yet, so the third line in
    // the last case adds nothing; each free-hand call adds a new drawing.
    const Case cases[] = {
        {{D::tdLine, D::tdLine}, {D::tdLine}},
        {{D::tdFree, D::tdFree}, {D::tdFree, D::tdFree}},
        {{D::tdLine, D::tdCircle, D::tdLine, D::tdFree}, {D::tdLine, D::tdCircle, D::tdFree}},
    };
    for (const Case& c : cases) {
        for (bool onInit : {true, false}) {
            TypeParam record;
            load(record, "B[DD];");
            record.isOnInit = onInit;
            for (D method : c.methods)
                record.SetCurrentStepDrawMethod(method);
            const auto& drawings = onInit ? record.InitDrawing() : record.CurrentStep->DrawingData;
            std::vector<D> kinds;
            for (const auto& drawing : drawings)
                kinds.push_back(drawing.DrawMethod);
            EXPECT_EQ(kinds, c.kinds);
            // The drawings that were not the target stay empty.
            EXPECT_TRUE((onInit ? record.CurrentStep->DrawingData : record.InitDrawing()).empty());
        }
    }

    TypeParam record;
    load(record, "B[DD];");
    record.isOnInit = false;
    record.SetCurrentStepDrawMethod(D::tdLine);
    // Single points go to the existing drawing of the given kind.
    record.SetCurrentStepDrawPoint(D::tdLine, TRealPoint{0.1f, 0.1f});
    record.SetCurrentStepDrawPoint(D::tdLine, TRealPoint{0.2f, 0.2f});
    record.SetCurrentStepDrawPoint(D::tdCircle, TRealPoint{0.3f, 0.3f});  // no circle drawing: nothing
    const std::vector<TRealPoint> stroke{{0.5f, 0.5f}, {0.6f, 0.7f}};
    // A stroke goes only to a free-hand drawing that is last, and a stroke passed with a line kind
    // is ignored.
    record.SetCurrentStepDrawPoint(D::tdFree, stroke);  // the last drawing is no stroke: nothing
    record.SetCurrentStepDrawMethod(D::tdFree);
    record.SetCurrentStepDrawPoint(D::tdFree, stroke);
    record.SetCurrentStepDrawPoint(D::tdLine, std::span<const TRealPoint>(stroke));  // only strokes
    const std::vector<TDrawPoint> expected{{D::tdLine, {{0.1f, 0.1f}, {0.2f, 0.2f}}}, {D::tdFree, stroke}};
    EXPECT_EQ(record.CurrentStep->DrawingData, expected);
}

TYPED_TEST(QipuCursor, DeletesTheSelectedDrawingOrPoint)
{
    using D = TDrawingType;
    using Node = typename TypeParam::Node;
    // With points a to d, each drawing below is removed a pair of points at a time.
    const TRealPoint a{0.1f, 0.1f}, b{0.2f, 0.2f}, c{0.3f, 0.3f}, d{0.4f, 0.4f};
    struct Case {
        DrawingSelection selection;
        std::vector<TDrawPoint> after;
    };
    const std::vector<TDrawPoint> start{{D::tdLine, {a, b, c, d}}, {D::tdCircle, {a, b}}, {D::tdFree, {c}}};
    // The selection is drawing index then point index. A point selects its pair: 0 removes a and
    // b, 2 removes c and d. Point -1 selects the whole drawing.
    const Case cases[] = {
        {{0, 0}, {{D::tdLine, {c, d}}, {D::tdCircle, {a, b}}, {D::tdFree, {c}}}},
        {{0, 2}, {{D::tdLine, {a, b}}, {D::tdCircle, {a, b}}, {D::tdFree, {c}}}},
        // The last point has no partner: only it goes.
        {{0, 3}, {{D::tdLine, {a, b, c}}, {D::tdCircle, {a, b}}, {D::tdFree, {c}}}},
        // A shape's last pair takes its drawing with it.
        {{1, 0}, {{D::tdLine, {a, b, c, d}}, {D::tdFree, {c}}}},
        {{2, 0}, {{D::tdLine, {a, b, c, d}}, {D::tdCircle, {a, b}}}},
        {{1, -1}, {{D::tdLine, {a, b, c, d}}, {D::tdFree, {c}}}},
        // Selections that do not fit are refused.
        {{3, -1}, start},
        {{0, 4}, start},
        {{-1, 0}, start},
    };
    for (const Case& testCase : cases) {
        Node node(4, 4, 1);
        node.DrawingData = start;
        // Every case, even a refused one, must leave no selection after the delete.
        node.SelectDrawing(testCase.selection);
        node.DeleteSelectedDrawingPoint();
        EXPECT_EQ(node.DrawingData, testCase.after) << testCase.selection.drawing << "," << testCase.selection.point;
        EXPECT_TRUE(node.DrawingSelected().empty());
    }

    Node empty(4, 4, 1);
    // Selecting in a node without drawings keeps the selection empty.
    empty.SelectDrawing({0, -1});
    EXPECT_TRUE(empty.DrawingSelected().empty());

    // A selection that the drawings outgrew afterwards counts as none.
    Node shrunk(4, 4, 1);
    shrunk.DrawingData = start;
    // The selection is checked again when deleting, so a point or drawing that no longer exists is
    // skipped.
    shrunk.SelectDrawing({0, 3});
    shrunk.DrawingData[0].Data.resize(2);
    shrunk.DeleteSelectedDrawingPoint();
    EXPECT_EQ(shrunk.DrawingData[0].Data.size(), 2u);
    shrunk.SelectDrawing({2, -1});
    shrunk.DrawingData.pop_back();
    shrunk.DeleteSelectedDrawingPoint();
    EXPECT_EQ(shrunk.DrawingData.size(), 2u);
    shrunk.SelectDrawing({1, -1});
    // Clearing the data drops the selection as well.
    shrunk.ClearDrawingData();
    EXPECT_TRUE(shrunk.DrawingSelected().empty());
    EXPECT_EQ(shrunk.DrawDataSize(), 0u);

    // The record's own form works on the setup drawings.
    TypeParam record;
    // The record-level delete acts on the setup node's drawings.
    record.InitDrawing() = start;
    record.InitStep()->SelectDrawing({2, -1});
    EXPECT_EQ(record.InitStep()->DrawingSelected(), (DrawingSelection{2, -1}));
    record.DeleteSelectedDrawingPoint();
    EXPECT_EQ(record.InitDrawing().size(), 2u);
    // The size counts one per drawing plus eight per point: the line with 4 points gives 1 + 32
    // and the circle with 2 gives 1 + 16.
    EXPECT_EQ(record.InitStep()->DrawDataSize(), (1u + 32) + (1 + 16));
}

}  // namespace
