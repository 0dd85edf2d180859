#pragma once
// "Error in ..." texts of a control, shown through the message-box hook (platform::showMessage) in a
// way that suits a screen that redraws often: a text is shown once and not again until the operation
// that raised it has once more completed without failing, and a control that paints hands the texts
// to its event loop so that no message box opens while it draws.

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class QObject;

namespace platform::gui {

class ErrorReport {
public:
    // Runs a call later, from the event loop.
    using Poster = std::function<void(std::function<void()>)>;

    ErrorReport() = default;
    // Shows what is still pending.
    ~ErrorReport();
    ErrorReport(const ErrorReport&) = delete;
    ErrorReport& operator=(const ErrorReport&) = delete;

    // Without a poster texts are shown at once; with one, from the call it posts.
    void setPoster(Poster poster);

    // Shows text unless it was shown and not cleared since.
    void raise(const std::string& text);
    // The operation whose texts begin with prefix completed: its next failure is shown again.
    void cleared(std::string_view prefix);
    // Shows the texts that are waiting.
    void flush();

    // Runs body; any exception it throws becomes the text whatFailed + suffix() (suffix empty when
    // none is given). On success the texts beginning with whatFailed are cleared. True when body
    // completed.
    template <typename Body>
    bool guard(const std::string& whatFailed, Body&& body, const std::function<std::string()>& suffix = {});

private:
    Poster poster_;
    std::vector<std::string> pending_;
    std::set<std::string, std::less<>> shown_;
    bool posted_ = false;
};

// A poster that runs calls from the Qt event loop for as long as context lives.
ErrorReport::Poster eventLoopPoster(QObject* context);

// Runs body for a Qt event or a timer: an exception never leaves it. A failure is shown as "Error in "
// + operation, from the event loop.
void runGuarded(const char* operation, const std::function<void()>& body) noexcept;

template <typename Body>
bool ErrorReport::guard(const std::string& whatFailed, Body&& body, const std::function<std::string()>& suffix)
{
    try {
        body();
    } catch (...) {
        std::string text = whatFailed;
        if (suffix) {
            try {
                text += suffix();
            } catch (...) {
            }
        }
        raise(text);
        return false;
    }
    cleared(whatFailed);
    return true;
}

}  // namespace platform::gui
