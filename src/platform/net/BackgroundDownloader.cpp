/*
 * Runs downloads in the background, through the client's own asynchronous download if it offers
 * one and otherwise on a thread per download. The caller holds the job, polls it and collects the
 * reply once; the downloader keeps weak references for counting. Finished threads are joined
 * whenever a download starts or a count is asked for, and the destructor waits for the rest.
 */
#include "platform/net/BackgroundDownloader.h"

#include <algorithm>

namespace engine {

HttpReply BackgroundDownloader::Job::Collect() {
    // Too early or a second time gives an empty reply, as the first collection moves the real one
    // out.
    if (!done() || _collected) return {};
    _collected = true;
    return std::move(_reply);
}

BackgroundDownloader::BackgroundDownloader(ClientFactory makeClient) : _makeClient(std::move(makeClient)) {}

BackgroundDownloader::~BackgroundDownloader() {
    for (Worker& w : _workers)
        if (w.thread.joinable()) w.thread.join();
}

std::shared_ptr<BackgroundDownloader::Job> BackgroundDownloader::Start(const std::string& url,
                                                                       std::size_t maxBytes, int timeoutMs) {
    JoinEnded();
    auto job = std::make_shared<Job>();
    std::unique_ptr<HttpClient> client = _makeClient ? _makeClient() : nullptr;
    if (!client) {
        job->_reply.error = "no network";
        job->_done.store(true, std::memory_order_release);
    } else if (auto pending = client->StartDownload(url, maxBytes, timeoutMs)) {
        // The client is destroyed when this function returns, so the pending download has to work
        // without it.
        job->_pending = std::move(pending);
    } else {
        // The worker owns its client and shares only the job.
        std::thread thread([job, url, maxBytes, timeoutMs, client = std::move(client)]() mutable {
            job->_reply = client->Download(url, maxBytes, timeoutMs);
            client.reset();
            // The flag is set last, with release order, so a thread that sees it through an
            // acquire load also sees the complete reply.
            job->_done.store(true, std::memory_order_release);
        });
        _workers.push_back({std::move(thread), job});
    }
    _jobs.push_back(job);
    return job;
}

std::size_t BackgroundDownloader::inFlight() {
    // Joining first drops the workers' references to finished jobs, so one that its caller has
    // abandoned expires and is not counted.
    JoinEnded();
    std::erase_if(_jobs, [](const std::weak_ptr<Job>& weak) {
        std::shared_ptr<Job> job = weak.lock();
        return !job || job->_collected;
    });
    return _jobs.size();
}

// Unlike inFlight, this leaves out jobs that are done but not yet collected.
std::size_t BackgroundDownloader::running() {
    JoinEnded();
    return static_cast<std::size_t>(
        std::count_if(_jobs.begin(), _jobs.end(), [](const std::weak_ptr<Job>& weak) {
            std::shared_ptr<Job> job = weak.lock();
            return job && !job->done();
        }));
}

void BackgroundDownloader::JoinEnded() {
    std::erase_if(_workers, [](Worker& w) {
        if (!w.job->done()) return false;
        // The job is already done, so this waits just for the thread's last instructions.
        w.thread.join();
        return true;
    });
}

}  // namespace engine
