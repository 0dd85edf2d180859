#pragma once
// A repeating timer on the user-interface thread: while enabled it runs onTimer every interval.

#include <functional>
#include <memory>

namespace platform::gui {

class Timer {
public:
    virtual ~Timer() = default;
    virtual int interval() const = 0;
    virtual void setInterval(int milliseconds) = 0;
    virtual bool enabled() const = 0;
    // Enabling a disabled timer starts its interval; setting the state it has changes nothing.
    virtual void setEnabled(bool enabled) = 0;

    std::function<void()> onTimer;
};

// A timer driven by the Qt event loop, disabled, with the given interval. A failure of onTimer is
// shown as "Error in " + operation.
std::unique_ptr<Timer> makeTimer(int milliseconds, const char* operation);

}  // namespace platform::gui
