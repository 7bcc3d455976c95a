/*
 * Declares the registration entry point for the online components, needing TypeRegistry only by
 * reference.
 */
#pragma once

namespace engine {
class TypeRegistry;
}

namespace game {

void RegisterOnlineTypes(engine::TypeRegistry& registry);

}  // namespace game
