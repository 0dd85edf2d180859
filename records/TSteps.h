#pragma once
// One line of moves of a game record: a chain from its head along nextNode, with its own current move
// and the bounding box of its board moves.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/MoveText.h"
#include "records/TStepNode.h"

namespace records {

// The smallest and largest column and row of a set of board moves; -1 while empty.
struct BoundingBox {
    std::int32_t left = -1;
    std::int32_t top = -1;
    std::int32_t right = -1;
    std::int32_t bottom = -1;

    // Takes in the point; a side that is -1 takes the value.
    void enlarge(std::int32_t column, std::int32_t row);
    // Takes in every side of other that is not -1.
    void merge(const BoundingBox& other);
    // Takes in the points of a text of added stones (colour letter, column letter, row letter each), as
    // long as what is left of it is a multiple of three characters.
    void enlargeByShape(std::string_view shape);
    friend bool operator==(const BoundingBox&, const BoundingBox&) = default;
};

template <Variant V>
class BasicSteps {
public:
    using Node = BasicStepNode<V>;
    using Set = BasicSubSteps<V>;

    // A new empty line held by parentM and branching after parentNode (none for a root line).
    BasicSteps(Set* parentM, Node* parentNode, TListType kind = TListType::tlMain);
    // Destroys every move (without recursion) and unlinks the line from its neighbours.
    ~BasicSteps();
    BasicSteps(const BasicSteps&) = delete;
    BasicSteps& operator=(const BasicSteps&) = delete;

    TListType selfType = TListType::tlMain;

    std::int32_t Count() const { return FCount; }
    std::int32_t mostLeft() const { return box_.left; }
    std::int32_t mostTop() const { return box_.top; }
    std::int32_t mostRight() const { return box_.right; }
    std::int32_t mostBottom() const { return box_.bottom; }
    const BoundingBox& box() const { return box_; }
    // The move after which this line branches; none for a line at the root.
    Node* parent() const { return parent_; }
    Node* HeadNode() const { return nodes_.empty() ? nullptr : nodes_.front().get(); }
    Node* CurrentNode() const { return currentNode_; }
    // The last move of the line.
    Node* LastNode() const { return nodes_.empty() ? nullptr : nodes_.back().get(); }
    BasicSteps* Left() const { return left_; }
    BasicSteps* Right() const { return right_; }
    Set* parentM() const { return parentM_; }
    // Position of the current move from 1 at the head; 0 without head or current move.
    std::int32_t CurrentStep() const { return currentNode_ ? currentNode_->StepCount() : 0; }

    // Adds a move after the current move; when that already has a next move, into its variations (the
    // set's current line). None when the line has moves but no current move.
    Node* AddStep(int inx, int iny, int mColor);
    // Cursor form: adds the move after CNode, following the path of current lines and moves down from
    // this line; a new variation line when CNode already has a next move. None when the path does
    // not lead to CNode.
    Node* AddStep(int inx, int iny, int mColor, Node* CNode);
    // Appends the move of one step item ("B[DQ]", "W[WW]", "B[Z4]") at the end of the line; the current
    // move stays. None for an item that is not a move.
    Node* AddToLast(std::string_view inStr);
    // The inCount-th move from 1 at the head; none out of range.
    Node* getCurrentStepNode(std::int32_t inCount) const;
    // Destroys every move; the line is left empty with its box at -1.
    void Clear();

    // The line's move text: every move's text followed by ";".
    std::string SGFStr() const;
    // Parses a line of move text into this line, reading D tags from DrawingDataBuffer. Returns the
    // last move added to this line, also when the text ends early as malformed.
    Node* AddStep(std::string_view inStep, std::span<const std::uint8_t> DrawingDataBuffer);
    // Reads nothing.
    Node* AddStep(std::string_view inStep, std::span<const std::uint8_t> DrawingDataBuffer, Node* pNode);
    // Enlarges the box by the points of an added-stones text.
    void filterOfTheShapeStr(std::string_view inStr);

private:
    template <Variant>
    friend class BasicStepNode;
    template <Variant>
    friend class BasicSubSteps;
    template <Variant>
    friend class BasicAliasQipu;

    Node* appendAfterLast(int inx, int iny, int mColor);
    // Parses the window [begin, end) of the scanner's text as a line into this line.
    Node* parseLine(MoveTextScanner& scanner, std::size_t begin, std::size_t end,
                    std::span<const std::uint8_t> drawingData, int depth);
    // Reads what follows the point of a move in [begin, end): added stones, then its tags and variations.
    // False when the line must end here as malformed.
    bool readMoveTail(Node& node, MoveTextScanner& scanner, std::size_t begin, std::size_t end,
                      std::span<const std::uint8_t> drawingData, int depth);
    // Takes the last move off the line and destroys it.
    void removeLast();
    void enlarge(int inx, int iny);

    std::int32_t FCount = 0;
    BoundingBox box_;
    Node* parent_ = nullptr;
    Node* currentNode_ = nullptr;
    BasicSteps* left_ = nullptr;
    BasicSteps* right_ = nullptr;
    Set* parentM_ = nullptr;
    // The moves in line order; moves are only ever appended or taken off at the end.
    std::vector<std::unique_ptr<Node>> nodes_;
    // Position in the holding set's store.
    std::size_t storeIndex_ = 0;
};

extern template class BasicSteps<Variant::Problem>;
extern template class BasicSteps<Variant::Play>;

}  // namespace records
