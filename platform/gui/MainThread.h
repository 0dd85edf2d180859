#pragma once
// Hands work from worker threads to the main (user-interface) thread. A call is posted for a receiver
// and runs from the main thread's event loop, after every call posted before it; when the receiver is
// gone by then, the call is dropped, so a reply that outlives its owner never reaches freed memory.

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include <QMetaObject>

class QObject;

namespace platform {
class WorkerHost;
}

namespace platform::gui {

// Where posted calls go: a copyable handle of a receiver's lifetime that any thread may hold.
class DispatchTarget {
public:
    DispatchTarget() = default;
    // True while the receiver lives. Meaningful on the main thread, where receivers end.
    bool alive() const;

private:
    friend class ReceiverGuard;
    friend DispatchTarget dispatchTargetOf(QObject* receiver);
    friend void postToMainThread(const DispatchTarget&, std::string, std::function<void()>);
    explicit DispatchTarget(std::shared_ptr<std::atomic<bool>> alive) : alive_(std::move(alive)) {}

    std::shared_ptr<std::atomic<bool>> alive_;
};

// A receiver's lifetime as the dispatcher sees it: a member of the receiving object, made and destroyed
// on the main thread. Destroying it (or revoke()) drops every call posted for it that has not yet run.
class ReceiverGuard {
public:
    ReceiverGuard();
    ~ReceiverGuard();
    ReceiverGuard(const ReceiverGuard&) = delete;
    ReceiverGuard& operator=(const ReceiverGuard&) = delete;

    DispatchTarget target() const { return DispatchTarget(alive_); }
    // Drops what is posted for the current target; later targets are served again.
    void revoke();

private:
    std::shared_ptr<std::atomic<bool>> alive_;
};

// The target of a QObject on the main thread: calls posted for it are dropped once it is destroyed.
// Call on the main thread.
DispatchTarget dispatchTargetOf(QObject* receiver);

// Any thread. Runs call on the main thread unless target's receiver is gone by then; a target that
// never had a receiver runs nothing. Needs the application object: without one the call is dropped.
// An exception that leaves call is shown as "Error in " + operation and ends only that call.
void postToMainThread(const DispatchTarget& target, std::string operation, std::function<void()> call);

// Has host stop and join every worker when the application is about to quit, before the screens and
// services that workers report to are destroyed. Call on the main thread once the application exists.
QMetaObject::Connection shutDownWorkersOnQuit(platform::WorkerHost& host);

}  // namespace platform::gui
