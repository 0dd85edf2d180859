#include "platform/core/WorkerHost.h"

#include <pthread.h>

#include <algorithm>
#include <cstdio>
#include <exception>

namespace platform {

void WorkerControl::requestStop()
{
    {
        std::lock_guard lock(mutex_);
        stop_.store(true, std::memory_order_release);
    }
    wake_.notify_all();
}

bool WorkerControl::waitForStop(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    return wake_.wait_for(lock, timeout, [this] { return stop_.load(std::memory_order_acquire); });
}

void WorkerControl::markFinished()
{
    finished_.store(true, std::memory_order_release);
}

WorkerHost::~WorkerHost()
{
    shutdown();
}

WorkerHost& WorkerHost::instance()
{
    static WorkerHost host;
    return host;
}

std::shared_ptr<WorkerControl> WorkerHost::start(const std::string& name, Body body)
{
    auto control = std::make_shared<WorkerControl>();
    reapFinished();
    std::lock_guard lock(mutex_);
    if (shutDown_) {
        control->requestStop();
        control->markFinished();
        return control;
    }
    std::thread thread([control, name = name.substr(0, 15), body = std::move(body)]() mutable {
        pthread_setname_np(pthread_self(), name.c_str());
        try {
            // The body and what it captured go before the worker counts as finished.
            Body run = std::move(body);
            run(*control);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "worker %s failed: %s\n", name.c_str(), error.what());
        } catch (...) {
            std::fprintf(stderr, "worker %s failed\n", name.c_str());
        }
        control->markFinished();
    });
    workers_.push_back({std::move(thread), control});
    return control;
}

void WorkerHost::shutdown()
{
    std::vector<Worker> workers;
    {
        std::lock_guard lock(mutex_);
        shutDown_ = true;
        workers.swap(workers_);
    }
    for (Worker& worker : workers)
        worker.control->requestStop();
    for (Worker& worker : workers) {
        if (worker.thread.joinable())
            worker.thread.join();
    }
}

std::size_t WorkerHost::running() const
{
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count_if(workers_.begin(), workers_.end(),
                                                  [](const Worker& worker) { return !worker.control->finished(); }));
}

void WorkerHost::reapFinished()
{
    std::vector<Worker> ended;
    {
        std::lock_guard lock(mutex_);
        const auto firstEnded = std::stable_partition(workers_.begin(), workers_.end(),
                                                      [](const Worker& worker) { return !worker.control->finished(); });
        std::move(firstEnded, workers_.end(), std::back_inserter(ended));
        workers_.erase(firstEnded, workers_.end());
    }
    // A finished worker is past its body; its thread returns at once.
    for (Worker& worker : ended)
        worker.thread.join();
}

}  // namespace platform
