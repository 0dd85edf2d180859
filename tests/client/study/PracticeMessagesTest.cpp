// What the practice screen makes of its board's messages, and the fields of a choice text.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "client/study/PracticeMessages.h"

namespace {

using namespace client::practice;
using records::TNodeEndType;

// One row of the message table: the board message and the state it arrives in, and what
// judgeBoardMessage must return for them, namely the texts to show, the verdict, the move, the
// rewritten message and whether the choice panel opens; showChoice defaults to false, so only the
// choice row sets it.
struct MessageCase {
    const char* name;
    std::string message;
    BoardState state;
    std::vector<std::string> texts;
    Verdict verdict;
    std::optional<std::string> move;
    std::string rewritten;
    bool showChoice = false;
};

// The defaults give a plain board with no comment, no end type and colour 1 to play; step_white
// passes colour 2 and expects "STEP DD" to become "W[DD]" instead of "B[DD]".
BoardState board(std::string comment = {}, TNodeEndType end = TNodeEndType::tneNone, int colour = 1)
{
    BoardState state;
    state.comment = std::move(comment);
    state.endType = end;
    state.colourToPlay = colour;
    return state;
}

// Points have been chosen here, and the comment "note" appears in none of the chosen rows'
// expected texts, so once a choice is made the comment is not shown.
BoardState chosen(std::string points)
{
    BoardState state;
    state.chosenPoints = std::move(points);
    state.comment = "note";
    return state;
}

// The fields are separated by backticks: a count of 3, three options, then the right option "2".
BoardState choice()
{
    BoardState state;
    state.choiceText = "3`甲`乙`丙`2";
    return state;
}

// The comment is padded with spaces and the replay rows expect "hint" trimmed, with no verdict
// even when the end type is a solve.
BoardState replaying(TNodeEndType end)
{
    BoardState state = board(" hint ", end);
    state.showingSolution = true;
    return state;
}

class BoardMessages : public ::testing::TestWithParam<MessageCase> {};

TEST_P(BoardMessages, GiveTextsVerdictAndMove)
{
    // Each field of the outcome is checked on its own, so a failure names the field that differs.
    const MessageCase& c = GetParam();
    const BoardMessageOutcome out = judgeBoardMessage(c.message, c.state);
    EXPECT_EQ(out.texts, c.texts);
    EXPECT_EQ(out.verdict, c.verdict);
    EXPECT_EQ(out.move, c.move);
    EXPECT_EQ(out.message, c.rewritten);
    EXPECT_EQ(out.showChoice, c.showChoice);
}

// Each row's name becomes its test name, so names must be unique and usable as identifiers; the
// snake_case names satisfy both.
INSTANTIATE_TEST_SUITE_P(
    Practice, BoardMessages,
    ::testing::Values(
        MessageCase{"chosen_wrong", "CHOSENWRONG", chosen("DD"), {kWrongText}, Verdict::Wrong, {}, "CHOSENWRONG"},
        MessageCase{"chosen_valid", "CHOSENVALID", chosen("DD"), {kValidText}, Verdict::None, {}, "CHOSENVALID"},
        MessageCase{"chosen_ok", "CHOSENOK", chosen("DDPQ"), {kRightText}, Verdict::Right, {}, "CHOSENOK"},
        // The comment shows first while nothing is chosen.
        MessageCase{"null", "NULL", board(" 看这里 "), {"看这里", kWrongText}, Verdict::Wrong, {}, "NULL"},
        MessageCase{"null_after_choosing", "NULL", chosen("DD"), {}, Verdict::None, {}, "NULL"},
        MessageCase{"ninety_nine", "99", board(), {}, Verdict::None, {}, "99"},
        MessageCase{"solved", "1", board("", TNodeEndType::tneSolve), {kRightText}, Verdict::Right, {}, "1"},
        MessageCase{"wrong_end", "1", board("", TNodeEndType::tneError), {kWrongText}, Verdict::Wrong, {}, "1"},
        MessageCase{"reference", "1", board("", TNodeEndType::tneRefrence), {}, Verdict::None, {}, "1"},
        MessageCase{"fstep", "FSTEP B[DD];", board(), {}, Verdict::None, {}, "B[DD];"},
        MessageCase{"step_black", "STEP DD", board(), {}, Verdict::None, "B[DD]", "B[DD]"},
        MessageCase{"step_white", "STEP DD", board("", TNodeEndType::tneNone, 2), {}, Verdict::None, "W[DD]", "W[DD]"},
        // Prefixes count at the start only.
        MessageCase{"not_a_prefix", "XSTEP DD", board(), {}, Verdict::None, {}, "XSTEP DD"},
        // A choice node opens the panel and stops there.
        MessageCase{"choice", "CHOSENOK", choice(), {}, Verdict::None, {}, "CHOSENOK", true},
        // The solution on show: its steps are no answers.
        MessageCase{"replay_solved", "1", replaying(TNodeEndType::tneSolve), {"hint"}, Verdict::None, {}, "1"},
        MessageCase{"replay_null", "NULL", replaying(TNodeEndType::tneNone), {"hint"}, Verdict::None, {}, "NULL"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChoiceText, FieldsAreTrimmedAndCounted)
{
    // Spaces around every field are trimmed; three options count as large and two do not, and the
    // right option "2" gives rightIndex 2 while "1" gives 1.
    const auto three = ParseChoiceText(" 3 ` 甲 `乙`丙 ` 2 ");
    ASSERT_TRUE(three);
    EXPECT_EQ(three->options, (std::vector<std::string>{"甲", "乙", "丙"}));
    EXPECT_TRUE(three->large());
    EXPECT_EQ(three->rightIndex(), 2);

    const auto two = ParseChoiceText("2`yes`no`1");
    ASSERT_TRUE(two);
    EXPECT_FALSE(two->large());
    EXPECT_EQ(two->rightIndex(), 1);

    // More options than places: four are shown and the right number is still found.
    const auto six = ParseChoiceText("6`a`b`c`d`e`f`5");
    // Six options are cut to the four shown; the right option "5" is kept as text but has no index
    // among them, so rightIndex is empty.
    ASSERT_TRUE(six);
    EXPECT_EQ(six->options.size(), 4u);
    EXPECT_EQ(six->rightOption, "5");
    EXPECT_EQ(six->rightIndex(), std::nullopt);

    // A count far beyond the fields there are costs no more than the text.
    const auto huge = ParseChoiceText("2000000000`a`b");
    ASSERT_TRUE(huge);
    // Only two fields exist, so the options are padded with empty strings up to the four places
    // and the right option is empty.
    EXPECT_EQ(huge->options, (std::vector<std::string>{"a", "b", "", ""}));
    EXPECT_EQ(huge->rightOption, "");

    // A count that is not a number, a negative count and an empty text are all rejected, while a
    // count of zero parses with no options.
    EXPECT_FALSE(ParseChoiceText("x`a`b`1"));
    EXPECT_FALSE(ParseChoiceText("-1`a"));
    EXPECT_FALSE(ParseChoiceText(""));
    const auto none = ParseChoiceText("0`1");
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->options.empty());
}

}  // namespace
