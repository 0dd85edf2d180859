/*
 * Checks that calls posted with postToMainThread run on the main thread, in order, and only while
 * their receiver lives. Each test takes a DispatchTarget from a ReceiverGuard or a QObject, posts
 * closures to it, then pumps the event loop with pumpUntil or pumpFor so queued calls get their
 * chance to run. Further tests cover revoking a guard, a throwing call, and WorkerHost workers
 * that post or are stopped when the application quits.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/core/WorkerHost.h"
#include "platform/gui/MainThread.h"
#include "tests/support/EventPump.h"
#include "tests/support/MessageRecorder.h"

using namespace std::chrono_literals;
using platform::gui::DispatchTarget;
using platform::gui::postToMainThread;
using platform::gui::ReceiverGuard;
using testsupport::pumpFor;
using testsupport::pumpUntil;

TEST(MainThread, CallsFromWorkersRunOnTheMainThreadInOrder)
{
    ReceiverGuard guard;
    const DispatchTarget target = guard.target();
    const std::thread::id mainThread = std::this_thread::get_id();
    std::vector<int> seen;
    bool allOnMain = true;
    std::thread worker([&] {
        for (int i = 0; i < 500; ++i)
            postToMainThread(target, "test", [&, i] {
                allOnMain = allOnMain && std::this_thread::get_id() == mainThread;
                seen.push_back(i);
            });
    });
    // The worker is joined before pumping, so all 500 calls are queued first; seen then shows
    // whether they ran in posting order.
    worker.join();
    ASSERT_TRUE(pumpUntil([&] { return seen.size() == 500; }));
    EXPECT_TRUE(allOnMain);
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ(seen[static_cast<std::size_t>(i)], i);
}

TEST(MainThread, CallsForAGoneReceiverAreDropped)
{
    int ran = 0;
    {
        ReceiverGuard guard;
        std::thread worker([&ran, target = guard.target()] {
            for (int i = 0; i < 10; ++i)
                postToMainThread(target, "test", [&ran] { ++ran; });
        });
        worker.join();
    }
    auto object = std::make_unique<QObject>();
    const DispatchTarget objectTarget = platform::gui::dispatchTargetOf(object.get());
    EXPECT_TRUE(objectTarget.alive());
    EXPECT_TRUE(platform::gui::dispatchTargetOf(object.get()).alive());
    postToMainThread(objectTarget, "test", [&ran] { ++ran; });
    // Deleting the object ends the target taken before it, so the call posted at the line above
    // must be dropped.
    object.reset();
    EXPECT_FALSE(objectTarget.alive());
    postToMainThread(DispatchTarget(), "test", [&ran] { ++ran; });  // no receiver at all
    // Nothing should run, so a fixed wait is used; ran stays 0 only if all twelve posts (ten, one
    // and one) were dropped.
    pumpFor(50ms);
    EXPECT_EQ(ran, 0);
}

TEST(MainThread, RevokeDropsWhatWasPostedBefore)
{
    ReceiverGuard guard;
    std::vector<std::string> seen;
    postToMainThread(guard.target(), "test", [&seen] { seen.push_back("old"); });
    // Revoke drops calls posted earlier, yet target() after it gives a target whose calls run
    // again, as the "new" entry shows.
    guard.revoke();
    postToMainThread(guard.target(), "test", [&seen] { seen.push_back("new"); });
    ASSERT_TRUE(pumpUntil([&] { return !seen.empty(); }));
    // The extra pumping gives a stray "old" call time to appear before comparing.
    pumpFor(20ms);
    EXPECT_EQ(seen, std::vector<std::string>{"new"});
}

TEST(MainThread, AFailingCallIsReportedAndTheNextOneRuns)
{
    testsupport::MessageRecorder recorder;
    ReceiverGuard guard;
    bool next = false;
    // The label given here is what the report names when the call throws.
    postToMainThread(guard.target(), "MsgFromClassList", [] { throw std::runtime_error("broken"); });
    postToMainThread(guard.target(), "test", [&next] { next = true; });
    ASSERT_TRUE(pumpUntil([&] { return next; }));
    EXPECT_EQ(recorder.messages(), std::vector<std::string>{"Error in MsgFromClassList"});
}

TEST(MainThread, ManyWorkersPostingForAnOwnerThatGoesAway)
{
    platform::WorkerHost host;
    auto owner = std::make_unique<ReceiverGuard>();
    std::atomic<int> delivered{0};
    std::atomic<int> posted{0};
    for (int i = 0; i < 20; ++i) {
        host.start("poster", [&, target = owner->target()](platform::WorkerControl& control) {
            while (!control.waitForStop(1ms)) {
                postToMainThread(target, "test", [&delivered] { ++delivered; });
                // posted is shared by all 20 workers, so it caps the total at about 2000 posts.
                if (++posted > 2000)
                    return;
            }
        });
    }
    pumpFor(30ms);
    owner.reset();
    // Calls delivered after the owner is gone would raise delivered above this snapshot.
    const int before = delivered;
    host.shutdown();
    pumpFor(50ms);
    EXPECT_EQ(delivered, before);
}

TEST(MainThread, WorkersAreJoinedWhenTheApplicationQuits)
{
    platform::WorkerHost host;
    const auto control = host.start("looping", [](platform::WorkerControl& own) {
        while (!own.waitForStop(5ms)) {
        }
    });
    const QMetaObject::Connection connection = platform::gui::shutDownWorkersOnQuit(host);
    // Quit is queued so that exec starts and then returns; by then the connection must have
    // stopped and joined the worker.
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
    // Disconnecting keeps later quits from reaching this host after the test ends.
    QObject::disconnect(connection);
    EXPECT_TRUE(control->finished());
}
