#pragma once

#include <string>

#include "platform/ads/AdService.h"
#include "platform/base/Routine.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace engine {
class Runtime;
}

namespace game {

// The ad manager: initialises the ad service once, survives scene changes, shows placements as
// soon as they are ready and turns a finished rewarded video into the player's reward.
class UniAdNew : public engine::Component, public engine::AdListener {
public:
    static constexpr const char* TypeName = "UniAdNew";
    static void Reflect(engine::TypeBuilder<UniAdNew>& b);

    void Start() override;
    void OnDestroy() override;

    // Waiting routines: poll every 0.5 s of game time until the placement is ready, then show it.
    engine::Routine ShowInterstitialWhenReady();
    engine::Routine ShowRewardWhenReady();
    engine::Routine ShowBannerWhenReady();
    void HideBanner();

    void OnAdReady(const std::string& placementId) override;
    void OnAdError(const std::string& message) override;
    void OnAdStarted(const std::string& placementId) override;
    void OnAdFinished(const std::string& placementId, engine::ShowResult showResult) override;

    // What a reward's requester does: saves its waiting flag as 1 and starts ShowRewardWhenReady
    // on the ad manager. False when there is no ad manager; the flag stays set either way.
    static bool RequestReward(engine::Runtime& runtime, const char* waitingKey);

    std::string gameId;  // empty: the build setting
    bool testMode = false;

private:
    engine::Routine ShowWhenReady(std::string placementId, bool banner);
};

}  // namespace game
