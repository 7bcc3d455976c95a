#pragma once

#include <string>

#include "platform/ads/LocalAdService.h"
#include "platform/core/Ref.h"

namespace engine {
class Runtime;
}

namespace game {

// The local ad service's video as the player sees it: the template of that name over the whole
// screen, with a countdown and a skip button. A tap on the button is the ad-skip input (the front
// end's pointer sends it), so the video ends only through the input stream.
inline constexpr const char* AD_PLACEHOLDER = "AdPlaceholder";
inline constexpr const char* AD_SKIP_BUTTON = "AdPlaceholder/AdSkip";

class AdPlaceholder : public engine::AdVideoView {
public:
    explicit AdPlaceholder(engine::Runtime& runtime) : _runtime(runtime) {}

    void Started(float seconds) override;
    void Playing(float remaining) override;
    void Ended() override;

private:
    engine::Runtime& _runtime;
    engine::ObjectRef _shown;
    std::string _countdown;  // the countdown's words, "{seconds}" standing for the number
};

// Puts the placeholder on the runtime's local ad service, when it has one.
void ShowAdsAsPlaceholder(engine::Runtime& runtime);

}  // namespace game
