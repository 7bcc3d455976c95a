/*
 * Shows a playing ad video as an object made from a template, with a countdown in its text.
 * Started creates the object and keeps a reference and the template's wording, Playing rewrites
 * the text from that wording, and Ended destroys the object.
 */
#include "app/session/AdPlaceholder.h"

#include <cmath>
#include <memory>
#include <string>

#include "platform/core/Content.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/ui/Text.h"

namespace game {

namespace {

constexpr const char* SECONDS = "{seconds}";

engine::Text* Countdown(engine::GameObject& placeholder) {
    engine::GameObject* o = placeholder.FindChild("AdCountdown");
    return o ? o->GetComponent<engine::Text>() : nullptr;
}

}  // namespace

void AdPlaceholder::Started(float seconds) {
    // Removes a placeholder still on show, so two never overlap.
    Ended();
    const engine::Template* t = _runtime.content().FindTemplate(AD_PLACEHOLDER);
    if (!t) return;
    engine::GameObject* o = _runtime.Instantiate(*t);
    if (!o) return;
    // A scene loaded while the video plays does not end it.
    _runtime.DontDestroyOnLoad(*o);
    _shown = o->ref();
    if (engine::Text* text = Countdown(*o)) _countdown = text->text;
    Playing(seconds);
}

void AdPlaceholder::Playing(float remaining) {
    engine::GameObject* o = _shown.get();
    engine::Text* text = o ? Countdown(*o) : nullptr;
    if (!text) return;
    // Works on a copy: the kept wording must retain its marker, or the next update would find
    // nothing to replace.
    std::string words = _countdown;
    // Rounded up, so 4.2 seconds left shows 5 and 0 appears only at the end.
    if (const auto at = words.find(SECONDS); at != std::string::npos)
        words.replace(at, std::string(SECONDS).size(),
                      std::to_string(static_cast<int>(std::ceil(remaining))));
    text->SetText(std::move(words));
}

void AdPlaceholder::Ended() {
    if (engine::GameObject* o = _shown.get()) _runtime.Destroy(o);
    _shown = {};
}

void ShowAdsAsPlaceholder(engine::Runtime& runtime) {
    // With any other ad service the cast gives null and nothing is changed.
    if (auto* ads = dynamic_cast<engine::LocalAdService*>(&runtime.ads()))
        ads->SetVideoView(std::make_unique<AdPlaceholder>(runtime));
}

}  // namespace game
