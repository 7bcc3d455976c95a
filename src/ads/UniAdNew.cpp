/*
 * Connects the game to the ad service. Start registers this component as the listener and
 * initialises the service; the named routines wait in ShowWhenReady until their placement can be
 * shown. A reward begins in RequestReward, which saves the requester's flag and starts the routine
 * by name, and ends in OnAdFinished, which tells the player's Character that the video was
 * watched.
 */
#include "ads/UniAdNew.h"

#include "ads/AdsNames.h"
#include "character/Character.h"
#include "level/LevelNames.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/store/SaveStore.h"

namespace game {

namespace {

// Seconds of game time between two looks at a placement's readiness.
constexpr float POLL_SECONDS = 0.5f;

}  // namespace

void UniAdNew::Reflect(engine::TypeBuilder<UniAdNew>& b) {
    b.Field("gameId", &UniAdNew::gameId).Field("testMode", &UniAdNew::testMode);
    b.Op("HideBanner", &UniAdNew::HideBanner);
    // RequestReward starts its routine through the name given here, so both must use the same
    // constant.
    b.NamedRoutine("ShowInterstitialWhenReady", &UniAdNew::ShowInterstitialWhenReady)
        .NamedRoutine(ROUTINE_SHOW_REWARD_WHEN_READY, &UniAdNew::ShowRewardWhenReady)
        .NamedRoutine("ShowBannerWhenReady", &UniAdNew::ShowBannerWhenReady);
}

void UniAdNew::Start() {
    engine::Runtime& rt = runtime();
    rt.DontDestroyOnLoad(gameObject());
    // The listener is in place before Initialize, so reports made during initialisation reach it.
    rt.ads().SetListener(this);
    if (gameId.empty()) gameId = rt.Setting("adGameId", TOLLIVAR_AD_GAME_ID);
    rt.ads().Initialize(gameId, testMode);
}

void UniAdNew::OnDestroy() {
    engine::AdService& ads = runtime().ads();
    // Clears the listener only if it is still this one; another manager may have registered since,
    // and it must keep its reports.
    if (ads.listener() == this) ads.SetListener(nullptr);
}

// The placement is taken by value because the coroutine outlives the caller's argument. A ready
// placement is shown without a wait; otherwise the loop goes on with no time limit.
engine::Routine UniAdNew::ShowWhenReady(std::string placementId, bool banner) {
    while (true) {
        engine::AdService& ads = runtime().ads();
        if (ads.IsReady(placementId)) {
            if (banner)
                ads.ShowBanner(placementId);
            else
                ads.Show(placementId);
            co_return;
        }
        co_await engine::WaitSeconds{POLL_SECONDS};
    }
}

engine::Routine UniAdNew::ShowInterstitialWhenReady() {
    return ShowWhenReady(PLACEMENT_VIDEO, false);
}

engine::Routine UniAdNew::ShowRewardWhenReady() {
    return ShowWhenReady(PLACEMENT_REWARDED_VIDEO, false);
}

engine::Routine UniAdNew::ShowBannerWhenReady() {
    return ShowWhenReady(PLACEMENT_BANNER, true);
}

void UniAdNew::HideBanner() {
    runtime().ads().HideBanner();
}

void UniAdNew::OnAdReady(const std::string&) {}
void UniAdNew::OnAdError(const std::string&) {}
void UniAdNew::OnAdStarted(const std::string&) {}

void UniAdNew::OnAdFinished(const std::string& placementId, engine::ShowResult showResult) {
    engine::Runtime& rt = runtime();
    if (showResult == engine::ShowResult::Failed) {
        rt.log().Write(LOG_AD_FAILED);
        return;
    }
    // A reward needs both a finished result and the rewarded placement, so a video that ended any
    // other way, or a finished interstitial, gives nothing.
    if (showResult != engine::ShowResult::Finished || placementId != PLACEMENT_REWARDED_VIDEO) return;
    // Without a player the flags stay as they are, for the next finished video.
    engine::GameObject* player = rt.Find(OBJ_PLAYER);
    if (Character* character = player ? player->GetComponent<Character>() : nullptr)
        rt.Guard([&] { character->WatchedAd(); });
}

bool UniAdNew::RequestReward(engine::Runtime& runtime, const char* waitingKey) {
    // The flag is saved before the manager is looked up, so the request stays on record even when
    // no routine can be started.
    runtime.prefs().SetInt(waitingKey, 1);
    engine::GameObject* manager = runtime.Find(OBJ_AD_MANAGER);
    engine::Component* ads = manager ? manager->GetComponent(TYPE_UNI_AD_NEW) : nullptr;
    return ads && ads->StartRoutine(ROUTINE_SHOW_REWARD_WHEN_READY);
}

}  // namespace game
