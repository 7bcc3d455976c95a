#include "menu/RotateObjects.h"

#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"

namespace game {

void RotateObjects::Reflect(engine::TypeBuilder<RotateObjects>& b) {
    b.Field("speed", &RotateObjects::speed)
        .Field("maxRot", &RotateObjects::maxRot)
        .Field("dir", &RotateObjects::dir);
}

void RotateObjects::Update() {
    // z in [0, 360): the wider window on the far side of the turn lets the swing pass 359 -> 0.
    const float z = gameObject().eulerAngles().z;
    const float m = maxRot;
    const bool inSwing = dir ? (z > 360.f - 2.f * m || z < m) : (z > 360.f - m || z < 2.f * m);
    if (!inSwing) {
        // The frame of a turn only turns.
        dir = !dir;
        return;
    }
    const float step = speed * runtime().time().deltaTime;
    gameObject().Rotate({0.f, 0.f, dir ? step : -step});
}

}  // namespace game
