#include "menu/MenuTypes.h"

#include "menu/GUIManagerMenu.h"
#include "menu/SceneLoader.h"
#include "platform/core/Reflection.h"

namespace game {

void RegisterMenuTypes(engine::TypeRegistry& registry) {
    registry.Register<GUIManagerMenu>();
    registry.Register<SceneLoader>();
}

}  // namespace game
