#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/HttpClient.h"

namespace engine {

// Downloads that run on worker threads so the frame never waits for them. Each transfer gets an
// HTTP client of its own from the factory, with that client's URL policy, redirect limit and byte
// cap. The main thread polls a job (a waiting routine checks it every frame) and collects it.
class BackgroundDownloader {
public:
    class Job {
    public:
        bool done() const {
            // A transfer without a worker is moved on by whoever asks.
            if (_pending && _pending->Poll(_reply)) {
                _pending.reset();
                _done.store(true, std::memory_order_release);
            }
            return _done.load(std::memory_order_acquire);
        }
        // Once done: the reply, handed over once; the job then no longer counts as in flight.
        HttpReply Collect();

    private:
        friend class BackgroundDownloader;
        mutable std::atomic<bool> _done{false};
        bool _collected = false;
        mutable HttpReply _reply;
        mutable std::unique_ptr<PendingDownload> _pending;
    };
    using ClientFactory = std::function<std::unique_ptr<HttpClient>()>;

    explicit BackgroundDownloader(ClientFactory makeClient);
    // Waits for transfers still running; each has its client's time-out.
    ~BackgroundDownloader();
    BackgroundDownloader(const BackgroundDownloader&) = delete;
    BackgroundDownloader& operator=(const BackgroundDownloader&) = delete;

    std::shared_ptr<Job> Start(const std::string& url, std::size_t maxBytes, int timeoutMs);
    // Jobs that someone still holds and has not collected: running, or ended and not yet looked at.
    std::size_t inFlight();
    // Of those, the transfers still running on their worker.
    std::size_t running();

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<Job> job;
    };
    void JoinEnded();

    ClientFactory _makeClient;
    std::vector<Worker> _workers;
    std::vector<std::weak_ptr<Job>> _jobs;
};

}  // namespace engine
