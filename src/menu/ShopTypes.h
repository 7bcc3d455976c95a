#pragma once

namespace engine {
class TypeRegistry;
}

namespace game {

// The equipment shop's component types.
void RegisterShopTypes(engine::TypeRegistry& registry);

}  // namespace game
