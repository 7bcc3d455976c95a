#include "character/CharacterTypes.h"

#include "character/Character.h"
#include "character/CharacterControl.h"
#include "character/Colliders.h"
#include "character/WeaponControls.h"
#include "platform/core/Reflection.h"

namespace game {

void RegisterCharacterTypes(engine::TypeRegistry& registry) {
    // After the engine's types: the character takes over the rig's table.
    registry.Register<Character>();
    registry.Register<CharacterControl>();
    registry.Register<Colliders>();
    registry.Register<WeaponControls>();
}

}  // namespace game
