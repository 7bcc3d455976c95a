/*
 * Moves each strip down by speed times frame time and returns it to the shared start once its
 * local y is below endY. Empty references are skipped.
 */
#include "menu/Waterfall.h"

#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"

namespace game {

void Waterfall::Reflect(engine::TypeBuilder<Waterfall>& b) {
    b.Field("liqs", &Waterfall::liqs)
        .Field("speed", &Waterfall::speed)
        .Field("startPos", &Waterfall::startPos)
        .Field("endY", &Waterfall::endY);
}

void Waterfall::LateUpdate() {
    const float fall = speed * runtime().time().deltaTime;
    for (const engine::ObjectRef& ref : liqs) {
        engine::GameObject* liq = ref.get();
        if (!liq) continue;
        liq->Translate({0.f, -fall, 0.f});
        // The distance fallen past endY is dropped, not carried over to the start.
        if (liq->localPosition().y < endY) liq->SetLocalPosition(startPos);
    }
}

}  // namespace game
