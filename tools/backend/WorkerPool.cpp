/*
 * Runs queued tasks on threads that are started on demand up to a cap. Under one mutex enqueue
 * adds a task and may start a worker, while workers sleep on the condition variable and take tasks
 * in order of arrival. The tasks themselves run unlocked.
 */
#include "WorkerPool.h"

#include <system_error>
#include <utility>

namespace backend {

WorkerPool::WorkerPool(std::size_t maxWorkers) : _maxWorkers(maxWorkers > 0 ? maxWorkers : 1) {}

WorkerPool::~WorkerPool() {
    shutdown();
}

void WorkerPool::enqueue(std::function<void()> task) {
    bool runHere = false;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _tasks.push_back(std::move(task));
        // A worker that was notified but has not woken still counts as idle, so the queue length
        // is compared: with one idle and two tasks waiting, 2 > 1 starts another.
        if (!_stopping && _tasks.size() > _idle && _workers.size() < _maxWorkers) {
            try {
                _workers.emplace_back(&WorkerPool::Work, this);
            } catch (const std::system_error&) {
                // Out of threads: a busy worker takes it later, or, with none at all, the caller now.
                runHere = _workers.empty();
            }
        }
        if (runHere) {
            task = std::move(_tasks.back());
            _tasks.pop_back();
        }
    }
    if (runHere) {
        task();
        return;
    }
    _wake.notify_one();
}

void WorkerPool::shutdown() {
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stopping = true;
        workers.swap(_workers);
    }
    _wake.notify_all();
    // Joined without the mutex, which the workers need to empty the queue. A second call, as from
    // the destructor, finds no threads.
    for (auto& worker : workers) worker.join();
}

void WorkerPool::Work() {
    std::unique_lock<std::mutex> lock(_mutex);
    while (true) {
        ++_idle;
        _wake.wait(lock, [this] { return !_tasks.empty() || _stopping; });
        --_idle;
        if (_tasks.empty()) return;  // stopping, and nothing left to do
        std::function<void()> task = std::move(_tasks.front());
        _tasks.pop_front();
        lock.unlock();
        task();
        lock.lock();
    }
}

}  // namespace backend
