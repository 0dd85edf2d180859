#include "client/services/TLogger.h"

#include <cstdio>
#include <memory>

namespace client {
namespace {

std::mutex& instanceMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::unique_ptr<TLogger>& instance()
{
    static std::unique_ptr<TLogger> logger;
    return logger;
}

}  // namespace

TLogger* TLogger::GetInstance()
{
    std::lock_guard lock(instanceMutex());
    if (!instance())
        instance() = std::make_unique<TLogger>();
    return instance().get();
}

void TLogger::ReleaseInstance()
{
    std::unique_ptr<TLogger> released;
    std::lock_guard lock(instanceMutex());
    released.swap(instance());
}

void TLogger::d(std::string_view tag, const void* Instance, std::string_view msg)
{
    if (!IsDebug())
        return;
    try {
        std::string object = "Nil";
        if (Instance != nullptr) {
            char address[32];
            std::snprintf(address, sizeof address, "%p", Instance);
            object = address;
        }
        std::string line;
        line.reserve(tag.size() + object.size() + msg.size() + 5);
        line.append(tag).append(" (").append(object).append("): ").append(msg);
        std::lock_guard lock(mutex_);
        if (sink_) {
            sink_(line);
        } else {
            line.push_back('\n');
            std::fputs(line.c_str(), stderr);
        }
    } catch (...) {
        // Logging never fails visibly.
    }
}

void TLogger::SetSink(Sink sink)
{
    std::lock_guard lock(mutex_);
    sink_ = std::move(sink);
}

}  // namespace client
