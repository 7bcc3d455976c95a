// Downloads through a client that cannot block a worker (the browser build's): the downloader
// keeps the transfer and whoever polls the job moves it on, on the caller's own thread.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "platform/net/BackgroundDownloader.h"

namespace engine {
namespace {

// A transfer that ends on its third poll, with the thread that polled it recorded.
struct Polled : PendingDownload {
    std::string url;
    int polls = 0;
    std::thread::id* pollThread;
    Polled(std::string u, std::thread::id* t) : url(std::move(u)), pollThread(t) {}
    bool Poll(HttpReply& reply) override {
        *pollThread = std::this_thread::get_id();
        if (++polls < 3) return false;
        reply = {true, 200, "bytes of " + url, {}};
        return true;
    }
};

struct PollingClient : HttpClient {
    std::thread::id* pollThread;
    bool* blockingUsed;
    PollingClient(std::thread::id* t, bool* b) : pollThread(t), blockingUsed(b) {}
    long GetStatus(const std::string&, int) override { return 0; }
    HttpReply PostForm(const std::string&, const std::vector<std::pair<std::string, std::string>>&) override {
        return {};
    }
    HttpReply Download(const std::string&, size_t, int) override {
        *blockingUsed = true;
        return {false, 0, {}, "the blocking form"};
    }
    std::unique_ptr<PendingDownload> StartDownload(const std::string& url, size_t, int) override {
        return std::make_unique<Polled>(url, pollThread);
    }
};

TEST(BackgroundDownloader, AClientThatPollsIsMovedOnByTheJobWithoutAWorker) {
    std::thread::id pollThread;
    bool blockingUsed = false;
    BackgroundDownloader downloads(
        [&] { return std::make_unique<PollingClient>(&pollThread, &blockingUsed); });
    auto job = downloads.Start("https://promo.example/a.jpg", 1000, 5000);
    EXPECT_EQ(downloads.running(), 1u);  // the first poll
    EXPECT_FALSE(job->done());           // the second
    EXPECT_TRUE(job->done());            // the third ends it
    EXPECT_EQ(pollThread, std::this_thread::get_id());
    EXPECT_EQ(downloads.running(), 0u);
    EXPECT_EQ(downloads.inFlight(), 1u) << "ended, not yet collected";
    const HttpReply reply = job->Collect();
    EXPECT_TRUE(reply.ok);
    EXPECT_EQ(reply.body, "bytes of https://promo.example/a.jpg");
    EXPECT_EQ(downloads.inFlight(), 0u);
    EXPECT_FALSE(blockingUsed);
}

}  // namespace
}  // namespace engine
