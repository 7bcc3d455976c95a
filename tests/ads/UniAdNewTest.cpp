#include <gtest/gtest.h>

#include "ads/UniAdNew.h"
#include "character/Character.h"
#include "platform/ads/LocalAdService.h"
#include "platform/core/Content.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/store/SaveStore.h"
#include "state/Keys.h"
#include "support/TestRuntime.h"

namespace game {
namespace {

struct AdWorld {
    engine::LocalAdService* ads = nullptr;
    std::unique_ptr<engine::Runtime> rt;
    UniAdNew* manager = nullptr;

    explicit AdWorld(float fillDelay) {
        engine::Services services;
        auto local = std::make_unique<engine::LocalAdService>(engine::LocalAdSettings{fillDelay, 5.f});
        ads = local.get();
        services.ads = std::move(local);
        rt = std::make_unique<engine::Runtime>(testing_support::GameContent(), std::move(services));
        rt->log().SetEcho(false);
        rt->LoadEmptyScene("Menu");
        engine::GameObject* o = rt->Instantiate(*rt->content().FindTemplate("AdManager"));
        rt->RunPendingStarts();
        manager = o->GetComponent<UniAdNew>();
    }
    // Frames of 0.1 s until the predicate holds; the game time it took, or -1.
    template <class F>
    double Until(F done, double limit = 10.0) {
        const double start = rt->time().time;
        while (rt->time().time - start < limit) {
            if (done()) return rt->time().time - start;
            rt->Step(0.1f);
        }
        return -1.0;
    }
};

TEST(UniAdNewTest, SurvivesSceneChangesAndListensToTheService) {
    AdWorld w(1.f);
    EXPECT_TRUE(w.ads->initialised());
    EXPECT_FALSE(w.ads->testMode());
    w.rt->LoadEmptyScene("Level1Skeletons");
    ASSERT_NE(w.rt->Find("AdManager"), nullptr);
    EXPECT_EQ(w.ads->listener(), w.manager);
    w.rt->Destroy(w.rt->Find("AdManager"));
    w.rt->Step(0.1f);
    EXPECT_EQ(w.ads->listener(), nullptr);
}

// Readiness is looked at every 0.5 s of game time, so a fill after 0.7 s is seen at 1.0 s; a
// pause stops the polling.
TEST(UniAdNewTest, TheRoutinesPollEveryHalfSecondOfGameTime) {
    AdWorld w(0.7f);
    ASSERT_TRUE(w.manager->StartRoutine("ShowInterstitialWhenReady"));
    EXPECT_NEAR(w.Until([&] { return w.ads->shownCount("video") == 1; }), 1.0, 1e-4);
    EXPECT_EQ(w.rt->routineCount(), 0u);

    AdWorld paused(0.2f);
    paused.rt->time().timeScale = 0.f;
    paused.manager->StartRoutine("ShowRewardWhenReady");
    for (int i = 0; i < 30; ++i) paused.rt->Step(0.1f);
    EXPECT_TRUE(paused.ads->IsReady("rewardedVideo"));
    EXPECT_EQ(paused.ads->shownCount("rewardedVideo"), 0);
    paused.rt->time().timeScale = 1.f;
    for (int i = 0; i < 5; ++i) paused.rt->Step(0.1f);
    EXPECT_EQ(paused.ads->shownCount("rewardedVideo"), 1);
}

TEST(UniAdNewTest, BannerShowsWhenReadyAndHides) {
    AdWorld w(0.3f);
    w.manager->StartRoutine("ShowBannerWhenReady");
    EXPECT_GT(w.Until([&] { return w.ads->bannerVisible(); }), 0.0);
    EXPECT_EQ(w.ads->bannerPlacement(), "banner");
    ASSERT_TRUE(w.rt->CallOperation(*w.manager, "HideBanner", {}));
    EXPECT_FALSE(w.ads->bannerVisible());
}

// A reward watched where its scene is gone is not lost: the potions go into the saved counts, the
// doubled coins wait for a won level's offer and are paid there once.
TEST(UniAdNewTest, ARewardWatchedElsewhereIsKept) {
    AdWorld w(1.f);
    engine::SaveStore& prefs = w.rt->prefs();
    prefs.SetInt(KEY_WAITING_FOR_FREE_POTIONS, 1);
    prefs.SetInt(KEY_WAITING_FOR_FREE_COINS, 1);
    prefs.SetInt(KEY_AMN_HPOTIONS, 4);
    prefs.SetInt(KEY_MONEY, 10);
    // A figure that never started: nothing but the payment runs.
    Character& player = w.rt->CreateObject("Player").AddComponent<Character>();
    player.money = 10;

    w.ads->DeliverFinish("rewardedVideo", engine::ShowResult::Finished);
    w.rt->Step(0.1f);
    EXPECT_EQ(prefs.GetInt(KEY_WAITING_FOR_FREE_POTIONS), 0);
    EXPECT_EQ(prefs.GetInt(KEY_AMN_HPOTIONS), 5);
    EXPECT_EQ(prefs.GetInt(KEY_AMN_MPOTIONS), 1);
    EXPECT_EQ(prefs.GetInt(KEY_WAITING_FOR_FREE_COINS), 1);
    EXPECT_EQ(prefs.GetInt(KEY_MONEY), 10);

    engine::GameObject& offer = w.rt->CreateObject("DoubleUp");
    player.money = 13;
    w.ads->DeliverFinish("rewardedVideo", engine::ShowResult::Finished);
    w.rt->Step(0.1f);
    EXPECT_EQ(prefs.GetInt(KEY_WAITING_FOR_FREE_COINS), 0);
    EXPECT_EQ(prefs.GetInt(KEY_MONEY), 13);
    EXPECT_FALSE(offer.activeSelf());
    EXPECT_EQ(prefs.GetInt(KEY_AMN_HPOTIONS), 5);
}

}  // namespace
}  // namespace game
