/*
 * Declares the registration call for the menu's component types, with the registry forward
 * declared.
 */
#pragma once

namespace engine {
class TypeRegistry;
}

namespace game {

void RegisterMenuTypes(engine::TypeRegistry& registry);

}  // namespace game
