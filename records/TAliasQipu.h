#pragma once
// A game or problem record: header texts, board size, record type, the setup position, the tree of
// moves (main line, variations, main-solution and reference lines) and the cursor that replay, play
// and editing move. Built once per variant; use records::fordead (problems) or records::forplay (play).

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/BasicClass.h"
#include "records/TSubSteps.h"

namespace records {

template <Variant V>
class BasicAliasQipu {
public:
    using Node = BasicStepNode<V>;
    using Line = BasicSteps<V>;
    using Set = BasicSubSteps<V>;

    // `Create`: empty headers, a setup node, an empty root set, no cursor, on the setup position.
    BasicAliasQipu();
    ~BasicAliasQipu();
    BasicAliasQipu(const BasicAliasQipu&) = delete;
    BasicAliasQipu& operator=(const BasicAliasQipu&) = delete;

    std::string MatchTime;
    std::string WPlayer;
    std::string BPlayer;
    std::string MatchLocation;
    std::string MatchName;
    std::string CommentBy;
    std::string CopyRight;
    std::string MatchResult;
    std::uint8_t MainVersion = 0;
    std::uint8_t MinorVersion = 0;
    std::int32_t BoardSize = 0;
    std::string RefDataURL;
    TEditType QipuType = TEditType::teNormal;
    // The cursor on the setup position, before any move.
    bool isOnInit = true;
    // The cursor: the current move, or none. Loaders set it to a move of this record.
    Node* CurrentStep = nullptr;
    // Drawing data of all moves; the D tags of the move text index into it.
    std::vector<std::uint8_t> DrawingDataStream;
    // Messages: "1" move added, "2" before a move is taken back, "3" stone added, "4" mark added.
    TSendOut OnSendOut;

    Set* Content() const { return content_.get(); }
    Node* InitStep() const { return initStep_.get(); }
    // Teaching drawings of the setup position: the setup node's drawings.
    std::vector<TDrawPoint>& InitDrawing() { return initStep_->DrawingData; }
    const std::vector<TDrawPoint>& InitDrawing() const { return initStep_->DrawingData; }
    std::int32_t mostLeft() const { return content_->mostLeft(); }
    std::int32_t mostTop() const { return content_->mostTop(); }
    std::int32_t mostRight() const { return content_->mostRight(); }
    std::int32_t mostBottom() const { return content_->mostBottom(); }
    // The moves' box taken together with the setup position's added stones: what a board zoomed to
    // the record has to show.
    BoundingBox stonesBox() const;
    std::int32_t Count() const { return content_->CurrentTotalStep(); }
    std::int32_t CurrentTotalSteps() const { return GetCurrentSteps(); }

    // Empties headers, versions, setup node, lines and cursor; keeps board size, type, side-file name
    // and drawing data.
    void ClearAll();
    void CreateMainSolve();
    void CreateRef();
    bool SwitchToMain();
    bool SwitchToMainSolve();
    bool SwitchToRef();
    bool SwitchToRefNum(std::int32_t inNum);
    bool SwitchToNextRef();
    bool SwitchToPreRef();
    std::int32_t GetRefNum();
    bool DeleteRefNum(std::int32_t inNum);

    // None while on the setup position, else the cursor.
    Node* GetCurrentStep() const { return isOnInit ? nullptr : CurrentStep; }
    // Makes inStep (a move of this record, or none) the cursor and marks the path to it.
    void SetCurrentStep(Node* inStep);
    // Moves the cursor by a navigation code: -1 top, -2 back, -3 forward, -4 first and -5 last move of
    // the line, -6 ten forward, -7 ten back.
    void GotoStep(std::int32_t index);
    // The display items from the root to the cursor; with NotRecV false the cursor's own line part
    // (in a variation) is in braces.
    std::string GetToCurrent(bool NotRecV) const;
    Node* GetCurrentStepNode(std::int32_t inCount);
    std::int32_t DeleteCurrentSub(Node* inNode);
    std::int32_t GetTotalSteps() const;
    std::int32_t GetCurrentSteps() const;
    std::int32_t GetCurrentColor() const { return CurrentStep ? CurrentStep->sColor : 0; }
    bool checkIfInBranch() const
        requires(V == Variant::Problem)
    {
        return CurrentStep && CurrentStep->parent() && CurrentStep->parent()->parent();
    }

    // Adds a move after the cursor (in a new variation when the cursor has a next move).
    Node* AddStep(int inx, int iny, int mColor);
    // Adds nothing.
    Node* AddStep(int inx, int iny, int mColor, Node* CNode);
    // Appends the move of a step item at the end of the current root line.
    Node* AddToLast(std::string_view inStr);
    // Takes back the cursor when it is the last move of its line.
    bool Undo();

    void AddCurrentComment(std::string inStr);
    void AddCurrentGraph(std::string_view inGraph);
    // Adds a stone (column and row 1..21) to the setup position or the cursor.
    void AddCurrentShape(int inx, int iny, int inColor);
    std::string GetCurrentComment() const;
    std::string GetCurrentGraph() const;
    TNodeEndType GetCurrentEndType() const;
    std::string getChosenPoint() const
        requires(V == Variant::Problem)
    {
        if (isOnInit)
            return initStep_->chosenPointStr;
        return CurrentStep ? CurrentStep->chosenPointStr : std::string();
    }
    std::string GetCurrentXuanze() const
        requires(V == Variant::Problem)
    {
        if (isOnInit)
            return initStep_->Comment;
        return CurrentStep ? CurrentStep->xuanzeStr : std::string();
    }
    void SetCapInfo(const std::string&, std::uint8_t, std::uint8_t) {}
    std::string GetCapInfo() const { return {}; }

    void SetCurrentStepDrawMethod(TDrawingType inType);
    void SetCurrentStepDrawPoint(TDrawingType Dms, TRealPoint inPoint);
    void SetCurrentStepDrawPoint(TDrawingType Dms, std::span<const TRealPoint> inPoints);
    // The setup position's form of the move operation.
    void DeleteSelectedDrawingPoint() { initStep_->DeleteSelectedDrawingPoint(); }

    // The record's drawing-offset handler: appends the drawings of Sender (a move of this record) to the
    // drawing data and returns their offset, or 1 when it has none.
    void RequestDrawingDataOffset(void* Sender, std::uint32_t& offs);
    // Installs RequestDrawingDataOffset as the move's OnRequest.
    void hookNode(Node& node);
    // Parses a root text (or one line) into the root set with the record's drawing data and returns the
    // last move of the main line read. The cursor is cleared when the parse replaced the root lines.
    Node* ParseContent(std::string_view text);
    // Destroys the root lines and clears the cursor.
    void ClearContent();

    // Record files, streams and texts. A load adds to the record (callers clear it first) and sends "0"
    // once the moves are in; a malformed record text ends it silently with what was read. File and
    // stream errors (platform::StreamError, platform::Base64Error) and values that must be numbers
    // (ConversionError) are thrown.

    // Reads a record file (first value 2000 or 3000) or a line text. A side file named by the record's
    // link in the same folder supplies the drawings when the file holds none.
    void LoadFromFile(const std::string& FileName);
    // As LoadFromFile from the whole stream, whatever its position. The problem variant reads nothing of
    // a stream whose first value is 4000.
    void LoadFromStream(platform::Stream& inStream);
    // Reads a move text as the record's lines. The problem variant converts legacy markers and replaces
    // the lines; the play variant adds a root line.
    void LoadFromString(std::string_view inStr);
    // As the problem variant's LoadFromString without the legacy conversion.
    void LoadFromString_EX(std::string_view inStr)
        requires(V == Variant::Problem);
    // Writes a record file of first value 3000. The drawings go to the side file that RefDataURL names
    // when it is a plain file name (written next to FileName), else into the file itself. isSGF has no
    // effect.
    void SaveToFile(const std::string& FileName, bool isSGF = false);
    // Writes a record file of first value 2000 (drawings in the file) at the stream's position.
    void SaveToStream(platform::Stream& OutStream);
    void SaveCurrentToStream(platform::Stream&) {}
    // The main line as a line text: eleven header lines, then its moves without tags and variations;
    // empty without a main line or moves.
    std::string SaveToString();
    // As SaveToString without the header lines.
    std::string SaveToString_EX();
    // Writes the main line as an SGF file (UTF-8) with its setup stones, comments and marks; nothing
    // when SaveToString is empty.
    void SaveToSgfFile(const std::string& FileName);
    // The text SaveToSgfFile writes; empty when there is nothing to write.
    std::string SaveToSgfText();

private:
    Node* target() const { return (isOnInit || !CurrentStep) ? initStep_.get() : CurrentStep; }
    std::unique_ptr<Node> newInitStep();
    void createRootLine(TListType kind);
    void cursorToCurrentRootMove();
    // Moves the cursor to the current move of the current root line after a switch; passes result on.
    template <typename Result>
    Result withCursorOnRootLine(Result result)
    {
        cursorToCurrentRootMove();
        return result;
    }
    bool contains(const Node* node) const;
    Node* moveAdded(Node* node);

    void loadRecordBytes(std::span<const std::uint8_t> bytes, bool fromStream, const std::string& fileName);
    // Reads the elements of a record text; sideFileOf is the record file's path for the side-file link
    // (empty for streams).
    void readRecordText(std::string_view text, const std::string& sideFileOf);
    // Reads the setup node's text: its stones and tags. False when a tag does not close: the load ends
    // there.
    bool readSetupText(std::string_view setup);
    void readLineText(std::string_view text);
    // Puts the cursor on last, the last move read, hooks every move and, when there is a last move,
    // sends "0".
    void finishLoad(Node* last);
    // Installs the drawing-offset handler and the record's type on every move of every root line.
    void hookAll();
    std::string recordText();
    // The main line for SaveToString: the current root line when it is a main line, else the nearest
    // main line to its left.
    const Line* savedMainLine() const;
    // The saved main line's move text with its tags and variations; empty without one.
    std::string mainLineText();

    std::unique_ptr<Set> content_;
    std::unique_ptr<Node> initStep_;
};

// Calls visit on every move of line and of every variation below it (a line's own moves first), without
// recursion.
template <Variant V, typename Visit>
void forEachNode(BasicSteps<V>& line, Visit&& visit)
{
    std::vector<BasicSteps<V>*> pending{&line};
    while (!pending.empty()) {
        BasicSteps<V>* current = pending.back();
        pending.pop_back();
        std::vector<BasicSteps<V>*> below;
        for (auto* node = current->HeadNode(); node; node = node->nextNode()) {
            visit(*node);
            if (auto* set = node->SubSteps())
                for (auto* sub = set->leftmost(); sub; sub = sub->Right())
                    below.push_back(sub);
        }
        pending.insert(pending.end(), below.rbegin(), below.rend());
    }
}

extern template class BasicAliasQipu<Variant::Problem>;
extern template class BasicAliasQipu<Variant::Play>;

namespace fordead {
using TStepNode = BasicStepNode<Variant::Problem>;
using TSteps = BasicSteps<Variant::Problem>;
using TSubSteps = BasicSubSteps<Variant::Problem>;
using TAliasQipu = BasicAliasQipu<Variant::Problem>;
}  // namespace fordead

namespace forplay {
using TStepNode = BasicStepNode<Variant::Play>;
using TSteps = BasicSteps<Variant::Play>;
using TSubSteps = BasicSubSteps<Variant::Play>;
using TAliasQipu = BasicAliasQipu<Variant::Play>;
}  // namespace forplay

}  // namespace records
