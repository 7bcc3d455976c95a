/*
 * Spins an item while rotationOn is set, scaled by deltaTime so the rate holds at any frame rate:
 * 0.02 s turns it 2 degrees.
 */
#include "level/Item.h"

#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"

namespace game {

void Item::Reflect(engine::TypeBuilder<Item>& b) {
    b.Field("value", &Item::value).Field("rotationOn", &Item::rotationOn);
    b.Op("setValue", &Item::setValue);
}

void Item::Update() {
    if (!rotationOn) return;
    gameObject().Rotate({0.f, runtime().time().deltaTime * SPIN_SPEED, 0.f});
}

}  // namespace game
