/*
 * Moves the strip each frame by speed times the frame time and tests its local x against spawnX
 * first, then maxX.
 */
#include "menu/Clouding.h"

#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"

namespace game {

void Clouding::Reflect(engine::TypeBuilder<Clouding>& b) {
    b.Field("speed", &Clouding::speed)
        .Field("spawnX", &Clouding::spawnX)
        .Field("maxX", &Clouding::maxX)
        .Field("start", &Clouding::start)
        .Field("clouds", &Clouding::clouds)
        .Field("spawned", &Clouding::spawned, engine::Access::CodeOwned);
}

void Clouding::Update() {
    engine::GameObject& self = gameObject();
    engine::Runtime& rt = runtime();
    self.Translate({speed * rt.time().deltaTime, 0.f, 0.f});
    const float x = self.localPosition().x;
    // Tested before the removal below, so a long frame that jumps past both limits still leaves a
    // successor when clouds is set.
    if (x > spawnX && !spawned) {
        if (clouds)
            if (engine::GameObject* next = rt.Instantiate(*clouds, self.parent())) next->SetPosition(start);
        spawned = true;
    }
    if (x > maxX) rt.Destroy(&self);
}

}  // namespace game
