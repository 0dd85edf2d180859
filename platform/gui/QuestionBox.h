#pragma once
// The modal Yes/No confirmation dialog of the screens. Tests and headless runs install a handler that
// answers in its place, as with the information box.

#include <functional>
#include <string>

namespace platform::gui {

// Returns true for Yes.
using QuestionHandler = std::function<bool(const std::string& text, const std::string& caption)>;

// Asks text under caption and returns the answer once the dialog is closed (closing it is No); with a
// handler installed, asks the handler instead. Main thread only.
bool askYesNo(const std::string& text, const std::string& caption);

// Installs handler (an empty one restores the real dialog) and returns the previous one.
QuestionHandler setQuestionHandler(QuestionHandler handler);

// Installs a handler for the lifetime of the guard and restores the previous one afterwards.
class ScopedQuestionHandler {
public:
    explicit ScopedQuestionHandler(QuestionHandler handler) : previous_(setQuestionHandler(std::move(handler))) {}
    ~ScopedQuestionHandler() { setQuestionHandler(std::move(previous_)); }
    ScopedQuestionHandler(const ScopedQuestionHandler&) = delete;
    ScopedQuestionHandler& operator=(const ScopedQuestionHandler&) = delete;

private:
    QuestionHandler previous_;
};

}  // namespace platform::gui
