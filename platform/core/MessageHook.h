#pragma once
// The simple message box through which non-GUI code reports "Error in ..." texts. The client installs a
// real dialog; tests install a recorder. Without a handler the text goes to standard error.

#include <functional>
#include <string>

namespace platform {

using MessageHandler = std::function<void(const std::string& text)>;

// Shows text through the installed handler. Safe to call from any thread; the handler decides how a
// call from a worker reaches the screen.
void showMessage(const std::string& text);

// Installs handler (an empty one restores the default) and returns the previous one.
MessageHandler setMessageHandler(MessageHandler handler);

// Installs a handler for the lifetime of the guard and restores the previous one afterwards.
class ScopedMessageHandler {
public:
    explicit ScopedMessageHandler(MessageHandler handler) : previous_(setMessageHandler(std::move(handler))) {}
    ~ScopedMessageHandler() { setMessageHandler(std::move(previous_)); }
    ScopedMessageHandler(const ScopedMessageHandler&) = delete;
    ScopedMessageHandler& operator=(const ScopedMessageHandler&) = delete;

private:
    MessageHandler previous_;
};

}  // namespace platform
