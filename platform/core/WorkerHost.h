#pragma once
// Worker threads of the program, owned in one place. A worker is a body run once on its own thread; it
// shares a control block with whoever started it: a stop request, a progress fraction and the finished
// mark. Owners keep the control block, never the thread, so "ask it to stop and drop it" and a timer that
// reads the progress after the worker has ended are both safe. At shutdown the host asks every worker to
// stop and joins them all.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {

class WorkerControl {
public:
    // Any thread. Wakes a worker that waits in waitForStop.
    void requestStop();
    bool stopRequested() const { return stop_.load(std::memory_order_acquire); }
    // The flag itself, for transfers that poll it (an HTTP request aborts when it turns true).
    const std::atomic<bool>& stopFlag() const { return stop_; }

    // Waits up to timeout or until a stop is requested; true when a stop was requested. Worker loops
    // wait here instead of sleeping, so that a stop ends them at once.
    bool waitForStop(std::chrono::milliseconds timeout);

    // A fraction from 0 to 1 that the worker writes and a main-thread timer reads.
    void setProgress(float fraction) { progress_.store(fraction, std::memory_order_relaxed); }
    float progress() const { return progress_.load(std::memory_order_relaxed); }

    // True once the worker's body has returned and everything it owned is released.
    bool finished() const { return finished_.load(std::memory_order_acquire); }

private:
    friend class WorkerHost;
    void markFinished();

    std::atomic<bool> stop_{false};
    std::atomic<bool> finished_{false};
    std::atomic<float> progress_{0};
    std::mutex mutex_;
    std::condition_variable wake_;
};

class WorkerHost {
public:
    using Body = std::function<void(WorkerControl& control)>;

    WorkerHost() = default;
    // Shuts down.
    ~WorkerHost();
    WorkerHost(const WorkerHost&) = delete;
    WorkerHost& operator=(const WorkerHost&) = delete;

    // The program's host. The shell shuts it down when the application is about to quit, before
    // screens and services go.
    static WorkerHost& instance();

    // Runs body once on a new thread named name (at most 15 characters are shown by the system). An
    // exception that leaves body is written to standard error and ends only that worker. After
    // shutdown nothing is started: the control returned is stopped and finished, and body is dropped.
    std::shared_ptr<WorkerControl> start(const std::string& name, Body body);

    // Asks every worker to stop and waits for all of them; later starts run nothing. Must not be
    // called from a worker of this host.
    void shutdown();

    // Workers whose bodies have not yet returned.
    std::size_t running() const;

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<WorkerControl> control;
    };

    // Joins the workers that have finished, so that a long run does not collect ended threads.
    void reapFinished();

    mutable std::mutex mutex_;
    std::vector<Worker> workers_;
    bool shutDown_ = false;
};

}  // namespace platform
