#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "platform/core/WorkerHost.h"

using namespace std::chrono_literals;
using platform::WorkerControl;
using platform::WorkerHost;

namespace {

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5s)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

}  // namespace

TEST(WorkerHost, RunsEachBodyOnItsOwnThread)
{
    WorkerHost host;
    std::atomic<int> ran{0};
    std::thread::id workerThread;
    const auto control = host.start("probe", [&](WorkerControl& own) {
        workerThread = std::this_thread::get_id();
        own.setProgress(0.5f);
        ++ran;
    });
    ASSERT_TRUE(waitUntil([&] { return control->finished(); }));
    EXPECT_EQ(ran, 1);
    EXPECT_NE(workerThread, std::this_thread::get_id());
    EXPECT_FLOAT_EQ(control->progress(), 0.5f);  // the control outlives the worker
    EXPECT_EQ(host.running(), 0u);
}

TEST(WorkerHost, FinishedWorkersAreJoinedAsNewOnesStart)
{
    WorkerHost host;
    std::atomic<int> ran{0};
    std::vector<std::shared_ptr<WorkerControl>> controls;
    for (int i = 0; i < 200; ++i)
        controls.push_back(host.start("short", [&ran](WorkerControl&) { ++ran; }));
    ASSERT_TRUE(waitUntil([&] { return ran == 200; }));
    for (const auto& control : controls)
        ASSERT_TRUE(waitUntil([&] { return control->finished(); }));
}

TEST(WorkerHost, AFailingBodyEndsOnlyItsWorker)
{
    WorkerHost host;
    const auto failing = host.start("failing", [](WorkerControl&) { throw std::runtime_error("broken"); });
    std::atomic<bool> ran{false};
    const auto next = host.start("next", [&ran](WorkerControl&) { ran = true; });
    ASSERT_TRUE(waitUntil([&] { return failing->finished() && next->finished(); }));
    EXPECT_TRUE(ran);
}

TEST(WorkerHost, ShutdownStopsAndJoinsRunningWorkers)
{
    WorkerHost host;
    std::atomic<int> stopped{0};
    std::vector<std::shared_ptr<WorkerControl>> controls;
    for (int i = 0; i < 8; ++i) {
        controls.push_back(host.start("looping", [&stopped](WorkerControl& control) {
            while (!control.waitForStop(5ms)) {
            }
            ++stopped;
        }));
    }
    ASSERT_TRUE(waitUntil([&] { return host.running() == 8; }));
    const auto began = std::chrono::steady_clock::now();
    host.shutdown();
    EXPECT_LT(std::chrono::steady_clock::now() - began, 1s);
    EXPECT_EQ(stopped, 8);
    for (const auto& control : controls)
        EXPECT_TRUE(control->finished() && control->stopRequested());

    bool ran = false;
    const auto late = host.start("late", [&ran](WorkerControl&) { ran = true; });
    EXPECT_TRUE(late->finished());
    EXPECT_TRUE(late->stopRequested());
    EXPECT_FALSE(ran);
}

TEST(WorkerHost, OwnerAsksToStopAndDropsTheControl)
{
    WorkerHost host;
    std::atomic<bool> ended{false};
    auto control = host.start("download", [&ended](WorkerControl& own) {
        while (!own.waitForStop(1s)) {
        }
        ended = true;
    });
    control->requestStop();
    control.reset();
    EXPECT_TRUE(waitUntil([&] { return ended.load(); }, 500ms));
}
