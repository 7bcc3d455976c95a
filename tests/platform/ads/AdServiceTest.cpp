/*
 * Drives a local ad service by hand through fill delays, shows, forced readiness and scripted
 * results. The service is given a fill delay and a video length, then stepped in tenths of a
 * second with separate real and game time. A recording listener turns each callback into a line of
 * text, so both the order and the payload of callbacks can be compared. Showing an ad queues its
 * callbacks until the next step, whereas a finish delivered by hand arrives at once.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ads/LocalAdService.h"

namespace engine {
namespace {

struct Recorder : AdListener {
    std::vector<std::string> events;
    void OnAdReady(const std::string& p) override { events.push_back("ready " + p); }
    void OnAdError(const std::string&) override { events.push_back("error"); }
    void OnAdStarted(const std::string& p) override { events.push_back("started " + p); }
    void OnAdFinished(const std::string& p, ShowResult r) override {
        events.push_back("finished " + p + " " + std::to_string(static_cast<int>(r)));
    }
};

// The step count is rounded to the nearest tenth: 1.9 s gives 19.5, cut to 19 steps. The first
// argument of each step is real time and the second is game time, so a timeScale of 0 pauses the
// game alone.
void Advance(LocalAdService& ads, float seconds, float timeScale = 1.f) {
    for (int i = 0; i < static_cast<int>(seconds * 10.f + 0.5f); ++i) ads.Advance(0.1f, 0.1f * timeScale);
}

TEST(LocalAdServiceTest, FillsAfterTheDelayAndAVideoRunsItsLengthOfGameTime) {
    LocalAdService ads({2.f, 3.f});
    Recorder listener;
    ads.SetListener(&listener);
    EXPECT_FALSE(ads.IsReady("rewardedVideo"));  // nothing fills before initialisation
    ads.Initialize("1234567", false);
    Advance(ads, 1.9f);
    EXPECT_FALSE(ads.IsReady("rewardedVideo"));
    Advance(ads, 0.1f);
    ASSERT_TRUE(ads.IsReady("rewardedVideo"));
    ads.Show("rewardedVideo");
    // Callbacks wait for the next frame boundary.
    EXPECT_TRUE(listener.events.empty());
    EXPECT_FALSE(ads.IsReady("rewardedVideo"));  // the fill is used up
    Advance(ads, 0.1f);
    EXPECT_EQ(listener.events, std::vector<std::string>{"started rewardedVideo"});
    // Paused game time: the video stands still, while the fill comes back in real time.
    Advance(ads, 5.f, 0.f);
    EXPECT_EQ(listener.events, (std::vector<std::string>{"started rewardedVideo", "ready rewardedVideo"}));
    // The frame that reported the start already counted 0.1 s of the video, so 2.8 s more makes
    // 2.9 of its 3 s; the next step ends it.
    Advance(ads, 2.8f);
    EXPECT_EQ(listener.events.size(), 2u);
    Advance(ads, 0.1f);
    EXPECT_EQ(listener.events.back(), "finished rewardedVideo 2");
    EXPECT_EQ(ads.shownCount("rewardedVideo"), 1);
}

TEST(LocalAdServiceTest, EarlyEndsForcedReadinessAndScriptedResults) {
    LocalAdService ads({1.f, 10.f});
    Recorder listener;
    ads.SetListener(&listener);
    ads.Initialize("1234567", true);
    EXPECT_TRUE(ads.testMode());
    ads.ForceReady("video", false);
    Advance(ads, 5.f);
    EXPECT_FALSE(ads.IsReady("video"));
    EXPECT_TRUE(ads.IsReady("rewardedVideo"));
    ads.Show("video");  // not ready: fails
    ads.Show("rewardedVideo");
    EXPECT_TRUE(ads.EndVideo(ShowResult::Skipped));
    EXPECT_FALSE(ads.EndVideo(ShowResult::Skipped));
    listener.events.clear();
    Advance(ads, 0.1f);
    // Both shows report in call order within one frame. The numbers are the ShowResult values: 0
    // for the failed show, 1 for Skipped.
    EXPECT_EQ(listener.events, (std::vector<std::string>{"error", "finished video 0", "started rewardedVideo",
                                                         "finished rewardedVideo 1"}));
    ads.ForceReady("video", true);
    EXPECT_TRUE(ads.IsReady("video"));
    listener.events.clear();
    ads.DeliverFinish("banner", ShowResult::Finished);  // never shown: delivered all the same, at once
    EXPECT_EQ(listener.events, std::vector<std::string>{"finished banner 2"});
    EXPECT_EQ(ads.shownCount("banner"), 0);
    ads.SetListener(nullptr);
    ads.DeliverFinish("banner", ShowResult::Finished);
    EXPECT_EQ(listener.events.size(), 1u);
}

}  // namespace
}  // namespace engine
