/*
 * Registers the component types of the menu with the registry passed in. A component added to this
 * group needs its own Register line here.
 */
#include "menu/MenuTypes.h"

#include "menu/GUIManagerMenu.h"
#include "menu/LockedChoice.h"
#include "menu/ModeCaptions.h"
#include "menu/SceneLoader.h"
#include "menu/StageMarks.h"
#include "platform/core/Reflection.h"

namespace game {

void RegisterMenuTypes(engine::TypeRegistry& registry) {
    registry.Register<GUIManagerMenu>();
    registry.Register<SceneLoader>();
    registry.Register<LockedChoice>();
    registry.Register<StageMarks>();
    registry.Register<ModeCaptions>();
}

}  // namespace game
