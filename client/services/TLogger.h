#pragma once
// Module LogUtils: the program's debug logger. It writes only while its debug switch is on, and the
// switch is off for the whole run; tests turn it on to see the lines.

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace client {

class TLogger {
public:
    using Sink = std::function<void(const std::string& line)>;

    // Creates the logger on first use. Any thread.
    static TLogger* GetInstance();
    // Frees the logger; once the workers have ended (GetInstance makes a new one when asked again).
    static void ReleaseInstance();

    // While the switch is on, writes "tag (object): msg"; the object's text is "Nil" without an object
    // and its address otherwise. Any thread.
    void d(std::string_view tag, const void* Instance, std::string_view msg);

    void SetDebug(bool on) { FIsDebug.store(on, std::memory_order_relaxed); }
    bool IsDebug() const { return FIsDebug.load(std::memory_order_relaxed); }
    // Where lines go: standard error unless a sink is set (an empty one restores it).
    void SetSink(Sink sink);

private:
    std::atomic<bool> FIsDebug{false};
    std::mutex mutex_;
    Sink sink_;
};

}  // namespace client
