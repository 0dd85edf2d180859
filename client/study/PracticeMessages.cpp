/*
 * Turns a board message plus a snapshot of the board and record into what the practice screen
 * shows, and splits a choice node's text into options and answer. judgeBoardMessage collects texts
 * in order. The comment comes first, then either the choice panel, which ends judging, or the
 * message's verdict text. Both functions are pure and share nothing.
 */
#include "client/study/PracticeMessages.h"

#include <algorithm>
#include <charconv>

#include "client/services/CommonUtils.h"

namespace client::practice {

namespace {

std::optional<int> wholeNumber(const std::string& text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must parse: "12" gives 12, while "12a" and "" give nothing.
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

}  // namespace

BoardMessageOutcome judgeBoardMessage(const std::string& message, const BoardState& state)
{
    BoardMessageOutcome out;
    out.message = message;
    // The comment is added only before any point is chosen, so it is shown ahead of the first
    // attempt.
    const bool nothingChosen = TrimText(state.chosenPoints).empty();
    if (nothingChosen) {
        const std::string comment(TrimText(state.comment));
        if (!comment.empty())
            out.texts.push_back(comment);
    }
    // A choice node returns here, so its message is never judged and gets no verdict.
    if (!TrimText(state.choiceText).empty()) {
        out.showChoice = true;
        return out;
    }
    const auto verdict = [&](Verdict v) {
        // While the solution replays, no verdict text is added and the verdict stays None.
        if (state.showingSolution)
            return;
        out.texts.push_back(v == Verdict::Right ? kRightText : kWrongText);
        out.verdict = v;
    };
    if (message.starts_with("CHOSENWRONG")) {
        verdict(Verdict::Wrong);
    } else if (message.starts_with("CHOSENVALID")) {
        if (!state.showingSolution)
            out.texts.push_back(kValidText);
    } else if (message.starts_with("CHOSENOK")) {
        verdict(Verdict::Right);
    } else if (message == "NULL") {
        // "NULL" counts as wrong only when nothing has been chosen yet.
        if (nothingChosen)
            verdict(Verdict::Wrong);
    } else if (message == "99") {
    } else if (message == "1") {
        // Only the solve and error end types give a verdict; any other end type leaves None.
        if (state.endType == records::TNodeEndType::tneSolve)
            verdict(Verdict::Right);
        else if (state.endType == records::TNodeEndType::tneError)
            verdict(Verdict::Wrong);
    } else if (message.starts_with("FSTEP")) {
        std::string word;
        NextToken(out.message, ' ', word);
    } else if (message.starts_with("STEP ")) {
        std::string word;
        NextToken(out.message, ' ', word);
        // For "STEP dd" with black to play, out.message becomes "B[dd]", which is also the move.
        // Any colour other than 1 gives "W[".
        out.message = (state.colourToPlay == 1 ? "B[" : "W[") + out.message + "]";
        out.move = out.message;
    }
    return out;
}

std::optional<int> ChoiceQuestion::rightIndex() const
{
    const std::optional<int> index = wholeNumber(rightOption);
    // The number must name an existing option: "3" with two options gives nothing.
    if (!index || *index < 1 || *index > static_cast<int>(options.size()))
        return std::nullopt;
    return index;
}

std::optional<ChoiceQuestion> ParseChoiceText(std::string text)
{
    // One pass over the text: the count comes from the record and may name far more fields than exist.
    const std::vector<std::string> fields = SplitToList(text, '`');
    // Missing fields read as empty strings, so a short text yields empty options and answer.
    const auto field = [&](std::size_t index) { return index < fields.size() ? std::string(TrimText(fields[index])) : std::string(); };
    const std::optional<int> count = wholeNumber(field(0));
    if (!count || *count < 0)
        return std::nullopt;
    ChoiceQuestion question;
    // At most four options are read, but the answer still comes from field count + 1. For
    // "3`a`b`c`2", the options are a, b, c and the answer is "2".
    for (int i = 1; i <= std::min(*count, 4); ++i)
        question.options.push_back(field(static_cast<std::size_t>(i)));
    question.rightOption = field(static_cast<std::size_t>(*count) + 1);
    return question;
}

}  // namespace client::practice
