/*
 * Keeps track of where a practice chapter stands: a storage key per chapter, the remembered
 * problem number, whether to offer resuming, wrapping past either end, the "n/total" counter, and
 * whether a solution replay is still advancing. The only state is the replay step count the caller
 * passes by reference.
 */
#include "client/study/PracticeProgress.h"

#include <charconv>

#include "client/services/CommonUtils.h"

namespace client::practice {

std::string PracticeKey(const std::string& parentId, const std::string& classId, const std::string& chapterId)
{
    return parentId + "_" + classId + "_" + chapterId + "_EX";
}

int RememberedProblem(const std::string& value)
{
    std::string_view text = TrimText(value);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // Anything unreadable falls back to problem 1. " +7 " reads as 7.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return 1;
    return number;
}

std::optional<int> ResumeOffer(int remembered, int problemCount)
{
    // Resuming is offered from problem 2 to the one before the last: 5 of 10 is offered, 1 and 10
    // are not.
    if (remembered >= 2 && remembered < problemCount)
        return remembered;
    return std::nullopt;
}

std::string ResumeQuestion(int problem)
{
    return "您上次做到第" + std::to_string(problem) + "题，是否从此处继续做题？";
}

WrappedProblem wrapProblem(int number, int problemCount)
{
    if (number < 1)
        return {problemCount, false};
    // Going past the last problem returns to 1 with the flag set. Going below 1 goes to the last
    // problem without it.
    if (number > problemCount)
        return {1, true};
    return {number, false};
}

std::string ProblemCounter(int number, int problemCount)
{
    return std::to_string(number) + "/" + std::to_string(problemCount);
}

bool replayGoesOn(std::optional<int> stepCount, int& lastStepCount)
{
    if (!stepCount)
        return true;
    // The replay goes on while the step count grows. A count that does not grow resets the record
    // to 0 and stops it. An unknown count goes on and leaves the record alone.
    if (*stepCount > lastStepCount) {
        lastStepCount = *stepCount;
        return true;
    }
    lastStepCount = 0;
    return false;
}

}  // namespace client::practice
