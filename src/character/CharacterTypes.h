#pragma once

namespace engine {
class TypeRegistry;
}

namespace game {

// The component types of the fighting figures: the character, its controls and its sensors.
void RegisterCharacterTypes(engine::TypeRegistry& registry);

}  // namespace game
