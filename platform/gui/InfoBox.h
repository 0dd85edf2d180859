#pragma once
// The modal information box of the screens (an OK button and the information icon, no owner window).
// Tests and headless runs install a handler in its place, as with the message hook.

#include <functional>
#include <string>

namespace platform::gui {

using InfoBoxHandler = std::function<void(const std::string& text, const std::string& caption)>;

// Shows text under caption and returns when the box is closed; with a handler installed, calls it
// instead. Main thread only.
void showInfoBox(const std::string& text, const std::string& caption);

// Installs handler (an empty one restores the real box) and returns the previous one.
InfoBoxHandler setInfoBoxHandler(InfoBoxHandler handler);

// Installs a handler for the lifetime of the guard and restores the previous one afterwards.
class ScopedInfoBoxHandler {
public:
    explicit ScopedInfoBoxHandler(InfoBoxHandler handler) : previous_(setInfoBoxHandler(std::move(handler))) {}
    ~ScopedInfoBoxHandler() { setInfoBoxHandler(std::move(previous_)); }
    ScopedInfoBoxHandler(const ScopedInfoBoxHandler&) = delete;
    ScopedInfoBoxHandler& operator=(const ScopedInfoBoxHandler&) = delete;

private:
    InfoBoxHandler previous_;
};

}  // namespace platform::gui
