#pragma once
// One move of a game record: its point and colour, comment, marks, added stones, end type, teaching
// drawings and the variations that branch after it.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/BasicClass.h"
#include "records/Variant.h"

namespace records {

template <Variant V>
class BasicSteps;
template <Variant V>
class BasicSubSteps;
template <Variant V>
class BasicAliasQipu;

// Rows of a move: rows above kLastBoard are not board points; kPass is a pass, kHandicap a handicap
// placement whose column holds the number of stones.
namespace rows {
constexpr int kLastBoard = 200;
constexpr int kPass = 250;
constexpr int kHandicap = 251;
}  // namespace rows

// The selected drawing of a move (point < 0), or the first point of one of its shapes. Checked against
// the drawings on every use: a selection that no longer fits counts as none.
struct DrawingSelection {
    int drawing = -1;
    int point = -1;
    bool empty() const { return drawing < 0; }
    friend bool operator==(const DrawingSelection&, const DrawingSelection&) = default;
};

template <Variant V>
class BasicStepNode {
public:
    using Line = BasicSteps<V>;
    using Set = BasicSubSteps<V>;

    // `create`: the move's column, row and colour; no texts, no links, `DrawThingsURI` 1.
    BasicStepNode(int inx, int iny, int mColor);
    // Unlinks the move from its neighbours and destroys its variations (without recursion).
    ~BasicStepNode();
    BasicStepNode(const BasicStepNode&) = delete;
    BasicStepNode& operator=(const BasicStepNode&) = delete;

    std::uint8_t x = 0;
    std::uint8_t y = 0;
    std::uint8_t sColor = 0;
    std::string Comment;
    // Marks: 3-character entries, mark kind, column letter, row letter.
    std::string GraphStr;
    // Added stones: 3-character entries, "B" or "W", column letter, row letter.
    std::string ShapeStr;
    // Choice text of a multiple-choice problem; problem variant only (nothing sets it in the play variant).
    std::string xuanzeStr;
    TNodeEndType NodeEnd = TNodeEndType::tneNone;
    // Answer points of a choose-the-points problem; problem variant only.
    std::string chosenPointStr;
    // Offset of the drawings in the record's drawing data; 1 means none.
    std::uint32_t DrawThingsURI = 1;
    // Raised while the move text is written, to place the drawings in the record's drawing data.
    TRequestDataOffs OnRequest;
    TNodeType selfType = TNodeType::ttNormal;
    std::vector<TDrawPoint> DrawingData;

    // Position in its own line, from 1 at the line's head.
    std::int32_t StepCount() const { return FStepCount; }
    BasicStepNode* preNode() const { return preNode_; }
    BasicStepNode* nextNode() const { return nextNode_; }
    // The variation lines that branch after this move (alternatives to nextNode), or none.
    Set* SubSteps() const { return subSteps_.get(); }
    // The line that holds this move.
    Line* parent() const { return parent_; }
    DrawingSelection DrawingSelected() const { return selected_; }

    std::uint8_t XValue() const { return x; }
    std::uint8_t YValue() const { return y; }
    std::uint8_t GetColor() const { return sColor; }
    TNodeType GetType() const { return selfType; }
    TNodeEndType GetEndtype() const { return NodeEnd; }
    void SetEndType(TNodeEndType inEndType) { NodeEnd = inEndType; }
    void SetComment(std::string inStr) { Comment = std::move(inStr); }
    void AddShapeStr(std::string_view inStr) { ShapeStr += inStr; }

    // Adds the mark entry inStr unless its point already carries a mark; an empty text clears the marks.
    void SetGraph(std::string_view inStr);
    void SetGraph_EX(std::string inStr) { GraphStr = std::move(inStr); }
    void ClearGraph() { GraphStr.clear(); }
    const std::string& GetGraph() const { return GraphStr; }
    // True when a mark lies on the two-letter point instr (letter case ignored).
    bool CheckInGraph(std::string_view instr) const;
    const std::string& getchosenPoint() const
        requires(V == Variant::Problem)
    {
        return chosenPointStr;
    }

    // Finds the move after this one at inStep ("D16": column letter, decimal row): the next move, else
    // the head of a variation line (the current one, then those to its left near to far, then those to
    // its right), which becomes current. None when no such move follows.
    BasicStepNode* CheckNode(std::string_view inStep);

    void SelectDrawing(DrawingSelection SelIndex);
    void UnSelectDrawing() { selected_ = {}; }
    // Removes the selected drawing, or the selected point and the one after it.
    void DeleteSelectedDrawingPoint();
    void ClearDrawingData();

    // Move text: colour, point, tags and variations (no trailing ";").
    std::string SGFStr() const;
    // As SGFStr without the variations.
    std::string SGFStr_EX() const;
    // Display form: colour, point, tags C, G, E, T, P and ";"; "基础信息" for the setup node.
    std::string GetCorStrWithColor() const;
    // As GetCorStrWithColor with only the E and P tags.
    std::string GetCorStrWithColor_EX() const;
    // The display items of every move from the root of the record to this one.
    std::string StepStrToTop() const;
    // As StepStrToTop, with this move's own line part in braces when this move is StartP.
    std::string StepStrToTop(const BasicStepNode* StartP) const;

    // Replaces the drawings by those of one block of drawing data (without its byte count).
    void GetDrawingDataFromBuffer(std::span<const std::uint8_t> inBuffer);
    // Sum over the drawings of 1 + 8 x points.
    std::uint32_t DrawDataSize() const;

    // Writes the move text of a whole line (each move and ";") onto out, without recursion.
    static void writeLine(std::string& out, const Line& line);

private:
    template <Variant>
    friend class BasicSteps;
    template <Variant>
    friend class BasicSubSteps;
    template <Variant>
    friend class BasicAliasQipu;

    void writeHead(std::string& out) const;
    void writeDisplay(std::string& out, bool allTags) const;
    // Writes first with its variations (and, for a whole line, the moves after it), keeping the open
    // variation sets on a stack instead of the call stack.
    static void writeMoves(std::string& out, const BasicStepNode* first, bool wholeLine);
    Set& ensureSubSteps();

    std::int32_t FStepCount = 0;
    BasicStepNode* preNode_ = nullptr;
    BasicStepNode* nextNode_ = nullptr;
    std::unique_ptr<Set> subSteps_;
    Line* parent_ = nullptr;
    DrawingSelection selected_;
};

// Destroys a set of variation lines and everything below it, level by level, so the depth of the tree
// never reaches the call stack. False when memory ran out part way (the plain destructors then finish).
template <Variant V>
bool disposeSubSteps(std::unique_ptr<BasicSubSteps<V>> set) noexcept;

extern template class BasicStepNode<Variant::Problem>;
extern template class BasicStepNode<Variant::Play>;

}  // namespace records
