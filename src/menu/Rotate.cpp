/*
 * Takes the object's starting angles once, then advances the stored y angle by frame time and
 * writes the whole rotation back.
 */
#include "menu/Rotate.h"

#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"

namespace game {

void Rotate::Reflect(engine::TypeBuilder<Rotate>& b) {
    b.Field("angle", &Rotate::angle, engine::Access::CodeOwned);
}

void Rotate::Start() {
    angle = gameObject().eulerAngles();
}

void Rotate::Update() {
    // A frame of 0.02 s adds 2 degrees.
    angle.y += runtime().time().deltaTime * SPIN_SPEED;
    gameObject().SetRotation(engine::Quat::FromEuler(angle));
}

}  // namespace game
