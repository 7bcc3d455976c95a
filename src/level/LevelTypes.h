#pragma once

namespace engine {
class TypeRegistry;
}

namespace game {

// The component types of the fighting level's flow, windows, spawners, enemies and drops.
void RegisterLevelTypes(engine::TypeRegistry& registry);

}  // namespace game
