/*
 * Each call builds a fresh type registry and fills it with the engine's types first, then the
 * level's.
 */
#include "app/GameTypes.h"

#include "level/LevelTypes.h"
#include "platform/EngineTypes.h"
#include "platform/Reflection.h"

namespace game {

std::shared_ptr<engine::TypeRegistry> MakeTypeRegistry() {
    auto registry = std::make_shared<engine::TypeRegistry>();
    engine::RegisterEngineTypes(*registry);
    RegisterLevelTypes(*registry);
    return registry;
}

}  // namespace game
