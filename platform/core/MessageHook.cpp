#include "platform/core/MessageHook.h"

#include <cstdio>
#include <mutex>

namespace platform {
namespace {

std::mutex& handlerMutex()
{
    static std::mutex mutex;
    return mutex;
}

MessageHandler& currentHandler()
{
    static MessageHandler handler;
    return handler;
}

}  // namespace

void showMessage(const std::string& text)
{
    MessageHandler handler;
    {
        std::lock_guard lock(handlerMutex());
        handler = currentHandler();
    }
    if (handler)
        handler(text);
    else
        std::fprintf(stderr, "%s\n", text.c_str());
}

MessageHandler setMessageHandler(MessageHandler handler)
{
    std::lock_guard lock(handlerMutex());
    MessageHandler previous = std::move(currentHandler());
    currentHandler() = std::move(handler);
    return previous;
}

}  // namespace platform
