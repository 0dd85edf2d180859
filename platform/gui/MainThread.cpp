/*
 * Runs calls on the main thread only while their receiver is alive. Liveness is a shared atomic
 * flag, which an ObjectGuard child sets false when its QObject dies and a ReceiverGuard sets false
 * when destroyed or revoked. DispatchTarget carries the flag, and postToMainThread queues calls on
 * the application object and checks the flag when each call runs, so a receiver destroyed in
 * between is skipped.
 */
#include "platform/gui/MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

#include <cstdio>

#include "platform/core/MessageHook.h"
#include "platform/core/WorkerHost.h"

namespace platform::gui {
namespace {

// Set as the guard's object name; dispatchTargetOf finds guards by type, not by this name.
constexpr const char* kGuardName = "amber-receiver-guard";

// A child of a receiving QObject that ends the receiver's target when the receiver is destroyed.
class ObjectGuard final : public QObject {
public:
    explicit ObjectGuard(QObject* parent) : QObject(parent), alive_(std::make_shared<std::atomic<bool>>(true))
    {
        setObjectName(kGuardName);
    }
    // Release pairs with the acquire loads in DispatchTarget::alive and the queued call; the flag
    // itself outlives the guard because targets share it.
    ~ObjectGuard() override { alive_->store(false, std::memory_order_release); }

    const std::shared_ptr<std::atomic<bool>>& alive() const { return alive_; }

private:
    std::shared_ptr<std::atomic<bool>> alive_;
};

// If showing fails, stderr gets a line instead, so a queued call never throws.
void reportFailure(const std::string& operation) noexcept
{
    try {
        platform::showMessage("Error in " + operation);
    } catch (...) {
        std::fputs("an error could not be reported\n", stderr);
    }
}

}  // namespace

bool DispatchTarget::alive() const
{
    // A default target has no flag and is never alive.
    return alive_ && alive_->load(std::memory_order_acquire);
}

ReceiverGuard::ReceiverGuard() : alive_(std::make_shared<std::atomic<bool>>(true)) {}

ReceiverGuard::~ReceiverGuard()
{
    alive_->store(false, std::memory_order_release);
}

// Targets holding the old flag are dead from now on; the guard continues with a new, live flag.
void ReceiverGuard::revoke()
{
    alive_->store(false, std::memory_order_release);
    alive_ = std::make_shared<std::atomic<bool>>(true);
}

DispatchTarget dispatchTargetOf(QObject* receiver)
{
    if (receiver == nullptr)
        return {};
    // Reuses an existing guard child, so a receiver keeps one flag however often it is asked;
    // otherwise a new guard is created as a Qt child of receiver.
    for (QObject* child : receiver->children()) {
        if (auto* guard = dynamic_cast<ObjectGuard*>(child))
            return DispatchTarget(guard->alive());
    }
    return DispatchTarget((new ObjectGuard(receiver))->alive());
}

void postToMainThread(const DispatchTarget& target, std::string operation, std::function<void()> call)
{
    // Nothing is posted for a default target, an empty call, or when no QCoreApplication exists.
    if (!target.alive_ || !call)
        return;
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
        return;
    // Queued calls to one object run in the order they were posted, whatever thread posted them.
    QMetaObject::invokeMethod(
        app,
        [alive = target.alive_, operation = std::move(operation), call = std::move(call)] {
            if (!alive->load(std::memory_order_acquire))
                return;
            try {
                call();
            } catch (...) {
                // An exception from call is reported as "Error in " + operation and never reaches
                // the event loop.
                reportFailure(operation);
            }
        },
        Qt::QueuedConnection);
}

QMetaObject::Connection shutDownWorkersOnQuit(platform::WorkerHost& host)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
        return {};
    // host is captured by reference, so it must outlive the connection; the returned connection
    // lets the caller disconnect.
    return QObject::connect(app, &QCoreApplication::aboutToQuit, app, [&host] { host.shutdown(); });
}

}  // namespace platform::gui
