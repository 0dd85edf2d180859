#pragma once
// What the practice screen makes of its board's messages and of a multiple-choice node, apart from its
// widgets: the texts to show, the verdict, the move to play for a "STEP " request, and the fields of a
// choice text.

#include <optional>
#include <string>
#include <vector>

#include "records/BasicClass.h"

namespace client::practice {

inline const std::string kRightText = "恭喜你，答对了!";
inline const std::string kWrongText = "很抱歉,你答错了!";
inline const std::string kValidText = "正确,请继续选点!";
inline const std::string kDoProblemText = "请做题";

// What the board and the record show when a message arrives.
struct BoardState {
    std::string chosenPoints;  // the board's chosen points
    std::string comment;       // the current node's comment
    std::string choiceText;    // the current node's choice text
    records::TNodeEndType endType = records::TNodeEndType::tneNone;
    int colourToPlay = 1;      // 1 black, 2 white
    // The solution is being shown: the replay's steps are no answers and bring no verdict.
    bool showingSolution = false;
};

enum class Verdict { None, Right, Wrong };

struct BoardMessageOutcome {
    std::vector<std::string> texts;       // shown one after the other; the last one stays
    bool showChoice = false;              // the choice panel opens for the node's choice text
    Verdict verdict = Verdict::None;
    std::optional<std::string> move;      // to play with ReceiveStep
    std::string message;                  // the message as the handler leaves it
};

// `OnBoardMessage`: the comment when no point is chosen yet, the choice panel for a choice node, else
// by the message: "CHOSENWRONG", "CHOSENVALID", "CHOSENOK" (prefixes), "NULL", "1" (the end type
// decides), "FSTEP" (the word is cut off), "STEP " (a move in the colour to play).
BoardMessageOutcome judgeBoardMessage(const std::string& message, const BoardState& state);

// A multiple-choice question: fields separated by "`", each trimmed: the number of options, the option
// texts, the number of the right option.
struct ChoiceQuestion {
    std::vector<std::string> options;  // at most four: the panel has four places
    std::string rightOption;           // "1" to "4", or what the text gave
    // Three or four options use the large background.
    bool large() const { return options.size() > 2; }
    // The option number i ("1" to the number of options), if the text names one.
    std::optional<int> rightIndex() const;
};
// None when the count is not a whole number from 0 up; a count above four shows four options.
std::optional<ChoiceQuestion> ParseChoiceText(std::string text);

}  // namespace client::practice
