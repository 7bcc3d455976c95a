/*
 * Turns the player's passage through a trigger volume into an on/off flag on a CharacterControl:
 * entering sets it, leaving clears it, and mode picks which flag. Both callbacks share one path,
 * which ignores colliders of objects with other names.
 */
#include "character/Colliders.h"

#include "character/CharacterControl.h"
#include "level/LevelNames.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"

namespace game {

void Colliders::Reflect(engine::TypeBuilder<Colliders>& b) {
    b.Field("mode", &Colliders::mode);
}

void Colliders::OnTriggerEnter(engine::Collider& other) {
    Report(other, true);
}

void Colliders::OnTriggerExit(engine::Collider& other) {
    Report(other, false);
}

void Colliders::Report(engine::Collider& other, bool inside) {
    if (other.gameObject().name() != OBJ_PLAYER) return;
    CharacterControl* control = gameObject().GetComponentInParent<CharacterControl>();
    if (!control) return;
    if (mode)
        control->setAttackPlayer(inside);
    else
        control->setFollowPlayer(inside);
}

}  // namespace game
