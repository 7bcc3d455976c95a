#pragma once

namespace engine {
class TypeRegistry;
}

namespace game {

// Scene loading, music and the ambient scenery components.
void RegisterSceneryTypes(engine::TypeRegistry& registry);

}  // namespace game
