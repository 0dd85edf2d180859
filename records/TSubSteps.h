#pragma once
// A set of lines side by side: the variation lines that branch after one move, or the record's root
// lines (main line, main solution, reference lines). Each set remembers its current line.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/TSteps.h"

namespace records {

template <Variant V>
class BasicSubSteps {
public:
    using Node = BasicStepNode<V>;
    using Line = BasicSteps<V>;

    // An empty set of the variations after parentNode; none for the record's root set.
    explicit BasicSubSteps(Node* parentNode);
    // Destroys every line and everything below them without recursion.
    ~BasicSubSteps();
    BasicSubSteps(const BasicSubSteps&) = delete;
    BasicSubSteps& operator=(const BasicSubSteps&) = delete;

    std::int32_t Count() const { return FCount; }
    // Number of moves of the current line, as last refreshed.
    std::int32_t CurrentTotalStep() const { return FCurrentTotalStep; }
    std::int32_t mostLeft() const { return box_.left; }
    std::int32_t mostTop() const { return box_.top; }
    std::int32_t mostRight() const { return box_.right; }
    std::int32_t mostBottom() const { return box_.bottom; }
    const BoundingBox& box() const { return box_; }
    Node* parent() const { return parent_; }
    Line* CurrentSub() const { return currentSub_; }
    Line* leftmost() const { return leftmost_; }
    Line* rightmost() const { return rightmost_; }

    // Makes the line current and refreshes the current line's move count.
    void setCurrentSub(Line* line);

    // Walks from the current line up to its root line, making each line on the way current with its
    // current move at its head.
    void GotoTopest();
    bool SwitchToMain();
    bool SwitchToMainSolve();
    bool SwitchToRef();
    bool SwitchToNextRef();
    bool SwitchToPreRef();
    bool SwitchToRefNum(std::int32_t inNum);
    std::int32_t GetRefNum();
    // Deletes the inNum-th reference line when there is one; always false.
    bool DeleteRefNum(std::int32_t inNum);
    // Appends a new empty line at the right end and makes it current.
    Line* AddItem();
    // Unlinks and destroys Item; its left (else right) neighbour becomes current when it was.
    void DeleteItem(Line* Item);
    // The head move of the main line as move text without variations, with ";"; empty without one.
    std::string GetMainFirstStep() const;
    // Destroys every line; the set is left without lines and without a current line.
    void Clear();

    // Adds a move to the current line (a first line is created when there is none).
    Node* AddStep(int inx, int iny, int mColor);
    // Cursor form: adds the move after CNode along the path of current lines and moves.
    Node* AddStep(int inx, int iny, int mColor, Node* CNode);
    // Appends a step item at the end of the current line (created when there is none).
    Node* AddToLast(std::string_view inStr);

    // The set as move text: "<V " blocks for a move's variations; main line, "<M " and "<R " blocks,
    // each followed by CR LF, for the root set.
    std::string SGFStr() const;
    // Parses the text of one line, or of a whole root with "<M" and "<R" blocks, into this set. Returns
    // the last move of the (main) line read.
    Node* AddStep(std::string_view inStep, std::span<const std::uint8_t> DrawingDataBuffer);

    // Increases whenever Clear destroys lines; lets owners drop references into the old lines.
    std::uint64_t clearCount() const { return clearCount_; }

private:
    template <Variant>
    friend class BasicStepNode;
    template <Variant>
    friend class BasicSteps;
    template <Variant>
    friend class BasicAliasQipu;
    template <Variant W>
    friend bool disposeSubSteps(std::unique_ptr<BasicSubSteps<W>> set) noexcept;

    Line* newLine(TListType kind);
    void linkAtRight(Line* line);
    void linkRightOf(Line* anchor, Line* line);
    void unlink(Line* line);
    std::unique_ptr<Line> takeFromStore(Line* line);
    // Moves every set of variations below this set's moves onto work.
    void detachSubSets(std::vector<std::unique_ptr<BasicSubSteps>>& work);
    void destroyLines();
    void refreshFrom(const Line& line);
    // Makes the first line of kind current (the current line itself, else searching right, then left),
    // with its current move at its head.
    bool switchToKind(TListType kind);
    // With a reference line current, makes the next reference line on that side current.
    bool switchToNeighbourRef(bool rightwards);
    void makeCurrentAtHead(Line* line);
    // Parses the window [begin, end) of the scanner's text into this set; root markup is read only at
    // depth 0 (the set a caller parses into), never inside a variation block.
    Node* parseSet(MoveTextScanner& scanner, std::size_t begin, std::size_t end,
                   std::span<const std::uint8_t> drawingData, int depth);
    Node* parseRootMarkup(MoveTextScanner& scanner, std::size_t begin, std::size_t end, std::size_t markupAt,
                          std::span<const std::uint8_t> drawingData);

    std::int32_t FCount = 0;
    std::int32_t FCurrentTotalStep = 0;
    BoundingBox box_;
    Node* parent_ = nullptr;
    Line* currentSub_ = nullptr;
    Line* leftmost_ = nullptr;
    Line* rightmost_ = nullptr;
    std::vector<std::unique_ptr<Line>> store_;
    std::uint64_t clearCount_ = 0;
};

extern template class BasicSubSteps<Variant::Problem>;
extern template class BasicSubSteps<Variant::Play>;

}  // namespace records
