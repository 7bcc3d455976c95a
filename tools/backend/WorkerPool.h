#pragma once

#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace backend {

// The server's workers: one more is started whenever a connection arrives and none is free, up
// to a cap. A fixed pool lets a handful of clients that connect and then stay silent hold every
// worker until their time-outs end them, and every other client waits; here they hold only
// their own.
class WorkerPool : public httplib::TaskQueue {
public:
    explicit WorkerPool(std::size_t maxWorkers);
    ~WorkerPool() override;
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void enqueue(std::function<void()> task) override;
    // Lets the queued tasks finish, then joins every worker.
    void shutdown() override;

private:
    void Work();

    const std::size_t _maxWorkers;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::function<void()>> _tasks;
    std::vector<std::thread> _workers;
    std::size_t _idle = 0;
    bool _stopping = false;
};

}  // namespace backend
