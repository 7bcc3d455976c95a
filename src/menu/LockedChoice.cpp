/*
 * Runs a tap's feedback as one named routine that swings the offset, then waits and hides the
 * caption. Tapped and OnDisable both stop that routine before calling Settle, which puts the
 * offset back only while _shaking is set.
 */
#include "menu/LockedChoice.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/ui/RectTransform.h"

namespace game {

namespace {
constexpr const char* ROUTINE_SHAKE = "Shake";
constexpr float SHAKES_PER_SECOND = 12.f;
}  // namespace

void LockedChoice::Reflect(engine::TypeBuilder<LockedChoice>& b) {
    b.Field("caption", &LockedChoice::caption)
        .Field("captionSeconds", &LockedChoice::captionSeconds)
        .Field("shakeSeconds", &LockedChoice::shakeSeconds)
        .Field("shakeDistance", &LockedChoice::shakeDistance);
    b.Op("Tapped", &LockedChoice::Tapped);
}

void LockedChoice::Tapped() {
    StopRoutines(ROUTINE_SHAKE);
    // Restores the place before it is read below; a second tap in mid-shake would otherwise take
    // the displaced x as the rest position.
    Settle();
    if (auto* rect = GetComponent<engine::RectTransform>()) {
        _restX = rect->offset.x;
        _shaking = true;
    }
    if (engine::GameObject* c = caption.get()) c->SetActive(true);
    StartRoutine(Shake(), ROUTINE_SHAKE);
}

void LockedChoice::OnDisable() {
    // Leaving the window mid-shake must not leave the lock off its place or its caption up.
    StopRoutines(ROUTINE_SHAKE);
    Settle();
    if (engine::GameObject* c = caption.get()) c->SetActive(false);
}

void LockedChoice::Settle() {
    if (!_shaking) return;
    _shaking = false;
    if (auto* rect = GetComponent<engine::RectTransform>()) rect->offset.x = _restX;
}

engine::Routine LockedChoice::Shake() {
    float t = 0.f;
    while (t < shakeSeconds) {
        if (auto* rect = GetComponent<engine::RectTransform>()) {
            // The swing fades out linearly: with the default values, at 0.2 s the fade is 1 - 0.2
            // / 0.4 = 0.5, so the reach is 5 instead of 10.
            const float fade = 1.f - t / shakeSeconds;
            rect->offset.x = _restX + shakeDistance * fade * std::sin(t * SHAKES_PER_SECOND * 6.2831853f);
        }
        co_await engine::NextFrame{};
        t += runtime().time().deltaTime;
    }
    Settle();
    // The shake has used up part of the caption's time: 2.5 - 0.4 leaves 2.1 seconds.
    co_await engine::WaitSeconds{captionSeconds - shakeSeconds};
    if (engine::GameObject* c = caption.get()) c->SetActive(false);
}

}  // namespace game
