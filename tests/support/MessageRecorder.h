#pragma once
// Records every text shown through the message-box hook while it lives.

#include <string>
#include <vector>

#include "platform/core/MessageHook.h"

namespace testsupport {

class MessageRecorder {
public:
    MessageRecorder();
    const std::vector<std::string>& messages() const { return messages_; }
    void clear() { messages_.clear(); }

private:
    std::vector<std::string> messages_;
    platform::ScopedMessageHandler guard_;
};

}  // namespace testsupport
