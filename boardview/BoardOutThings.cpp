// Positions given as plain move texts: shown on the rules model without touching the record, continued
// where the shown text left off, with the moves between braces numbered, and cached by position image.

#include <string>
#include <string_view>

#include "boardview/BoardCore.h"
#include "boardview/BoardCoreHelpers.h"
#include "records/MoveText.h"

namespace boardview {

namespace {

// Restores WriteCount and CountStart however DrawOutThings ends.
class CountGuard {
public:
    // Holds references to both members together with copies of their values at construction, so
    // every exit puts them back, including an exception from the uncaught full replay. As a
    // result, FWriteCount set to true for numbered moves lasts only through the SelfDraw inside
    // the same call.
    CountGuard(bool& writeCount, std::int32_t& countStart)
        : writeCount_(writeCount), countStart_(countStart), keptWriteCount_(writeCount), keptCountStart_(countStart)
    {
    }
    ~CountGuard()
    {
        writeCount_ = keptWriteCount_;
        countStart_ = keptCountStart_;
    }
    CountGuard(const CountGuard&) = delete;
    CountGuard& operator=(const CountGuard&) = delete;

private:
    bool& writeCount_;
    std::int32_t& countStart_;
    bool keptWriteCount_;
    std::int32_t keptCountStart_;
};

}  // namespace

template <Variant V>
void BoardCore<V>::DrawOutThings(const std::string& Ps)
{
    // Tags are removed before any brace is looked for, so every index below refers to the tag-free
    // text.
    std::string s = records::RemoveAllTags(Ps);
    const std::size_t brace = s.find('{');
    // A brace opens numbered moves only between a ';' and a 'B' or 'W'. For example, ";{B" with
    // the brace at 12 passes here and goes on, while the same pattern at 13 returns without
    // drawing. A brace at 0 fails the at > 0 test and is handled on its own below.
    const auto opensNumberedMoves = [&](std::size_t at) {
        return at != std::string::npos && at > 0 && s[at - 1] == ';' && at + 1 < s.size() &&
               (s[at + 1] == 'B' || s[at + 1] == 'W');
    };
    // A brace inside a step item is not the start of numbered moves.
    if (opensNumberedMoves(brace) && brace % 6 != 0)
        return;
    // Created after the early return, so that return leaves both members untouched.
    CountGuard restore(FWriteCount, CountStart);

    // Empty text after a shown position clears the model, the numbers and OldPuStr. The code then
    // goes on, and because s now equals OldPuStr it ends in the plain repaint at the bottom.
    if (s.empty() && !OldPuStr.empty()) {
        restoreDeadGroups(true);
        selfBoard->CopyBoardOut(Board_For_Draw);
        selfBoard->clear();
        NewNumericBoard->Clear();
        SelfDraw();
        OldPuStr.clear();
    }

    // Taken before the braces are erased. For example, "a{bc}d" gives "bc".
    std::string numbered;
    const std::size_t close = s.find('}');
    if (brace != std::string::npos && close != std::string::npos && close > brace)
        numbered = s.substr(brace + 1, close - brace - 1);
    int counter = 0;
    if (brace != std::string::npos && (brace == 0 || opensNumberedMoves(brace))) {
        // A brace at 0 starts the count at 0. A brace at 12 starts it at 13. Each played item then
        // adds one, and the error text reports the count reached.
        counter = brace == 0 ? 0 : static_cast<int>(brace) + 1;
        // Erasing shifts the rest one place left, so the search for '}' starts at brace, which now
        // holds the character that followed it.
        s.erase(brace, 1);
        // The numbered part ends at its own closing brace.
        if (const std::size_t end = s.find('}', brace); end != std::string::npos)
            s.erase(end, 1);
    }

    // Only changed text is replayed. The same text falls through to a repaint with the playing
    // graph.
    if (s != OldPuStr) {
        restoreDeadGroups(true);
        selfBoard->CopyBoardOut(Board_For_Draw);
        NewNumericBoard->Clear();
        bool complete = true;
        // Cuts the text into step items and plays each through PlayStepStr, counting as it goes.
        const auto play = [&](std::string_view text) {
            records::StepItemCutter cutter(text);
            for (std::string_view item = cutter.next(); !item.empty(); item = cutter.next()) {
                ++counter;
                PlayStepStr(item);
            }
        };
        // When an image entry accepts the text, FindMemImage has already copied its grid into the
        // model, so nothing is replayed.
        if (FindMemImage(s)) {
        } else if (!OldPuStr.empty() && s.starts_with(OldPuStr)) {
            try {
                play(std::string_view(s).substr(OldPuStr.size()));
            } catch (const std::exception&) {
                // The partial position is not cached, but OldPuStr still takes the new text.
                complete = false;
                errors_.raise("error form the putstep on i is :" + std::to_string(counter));
            }
        } else {
            // An exception from the full replay is not caught here, so OldPuStr keeps the old
            // text.
            selfBoard->clear();
            play(s);
        }
        OldPuStr = s;
        if (complete)
            StoreMemImage(s);
        if (!numbered.empty()) {
            FWriteCount = true;
            NewNumericBoard->writeOnlyString(numbered);
            // Numbering restarts at 0. FWriteCount is reset by the guard on return, after SelfDraw
            // has shown the numbers.
            CountStart = 0;
        }
        SelfDraw();
        return;
    }

    if (BackDrawBuffer) {
        auto canvas = beginScene(*BackDrawBuffer);
        DrawPlayingGraph(*canvas);
    }
    controls_.repaintBoard();
    controls_.layer(BoardLayer::Graph).bringToFront();
    controls_.layer(BoardLayer::Drawing).bringToFront();
}

template <Variant V>
TMemImageNode* BoardCore<V>::FindMemImage(const std::string& text)
{
    // The first entry whose makeNode accepts the text fills grid and wins.
    records::TSqureBoard grid;
    for (auto& entry : AllImages) {
        if (entry->makeNode(text, FBoardSize, grid)) {
            selfBoard->CopyBoardIn(grid);
            return entry.get();
        }
    }
    return nullptr;
}

template <Variant V>
void BoardCore<V>::StoreMemImage(const std::string& text)
{
    // Stores only while the cache is empty. Once one entry is held, later calls leave AllImages as
    // it is.
    if (!AllImages.empty())
        return;
    records::TSqureBoard grid;
    // The grid is read from the model after play, so the entry pairs the text with the position it
    // produced.
    selfBoard->CopyBoardOut(grid);
    auto entry = std::make_unique<TMemImageNode>();
    entry->makeNode(text, FBoardSize, grid);
    AllImages.push_back(std::move(entry));
}

// Explicit instantiations emit these template bodies for both variants.
#define AMBER_BOARD_OUT_THINGS(V)                                           \
    template void BoardCore<V>::DrawOutThings(const std::string&);          \
    template TMemImageNode* BoardCore<V>::FindMemImage(const std::string&); \
    template void BoardCore<V>::StoreMemImage(const std::string&);

AMBER_BOARD_OUT_THINGS(Variant::Problem)
AMBER_BOARD_OUT_THINGS(Variant::Play)

}  // namespace boardview
