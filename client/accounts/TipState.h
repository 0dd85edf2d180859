#pragma once
// The tip of a screen that waits for a server: a progress tip stays until another tip replaces it or
// the action ends; a result or error tip hides itself two seconds after it was shown. Time is passed in,
// so the rule is tested with a clock of the test's own.

#include <chrono>
#include <optional>
#include <string>

namespace client {

class TipState {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kAutoHideDelay{2000};

    // Shows text; with autoHide it hides kAutoHideDelay after now, whatever tip came before.
    void show(std::string text, bool autoHide, Clock::time_point now);
    void hide();
    // Hides an auto-hiding tip whose time has come; true when it hid the tip.
    bool expire(Clock::time_point now);

    bool visible() const { return visible_; }
    const std::string& text() const { return text_; }
    // When the shown tip hides itself; none for a progress tip or no tip.
    std::optional<Clock::time_point> hideAt() const { return hideAt_; }

private:
    std::string text_;
    bool visible_ = false;
    std::optional<Clock::time_point> hideAt_;
};

}  // namespace client
