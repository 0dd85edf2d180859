#include "tests/support/MessageRecorder.h"

namespace testsupport {

MessageRecorder::MessageRecorder()
    : guard_([this](const std::string& text) { messages_.push_back(text); })
{
}

}  // namespace testsupport
