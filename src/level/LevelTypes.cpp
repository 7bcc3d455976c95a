/*
 * Adds the component types of the fighting level to the registry the caller hands over, one
 * Register call per type and nothing else. It keeps no state of its own.
 */
#include "level/LevelTypes.h"

#include "level/DropItem.h"
#include "level/Enemy.h"
#include "level/EnemyChanger.h"
#include "level/EnemySpawner.h"
#include "level/FightFeedback.h"
#include "level/GUIManager.h"
#include "level/HudTopBar.h"
#include "level/Item.h"
#include "level/LevelManager.h"
#include "level/MeleeEffect.h"
#include "level/PortalTransport.h"
#include "level/ResultWindow.h"
#include "level/SpellButtons.h"
#include "level/TutorialPrompts.h"
#include "platform/core/Reflection.h"

namespace game {

// A new level component needs both its header above and a line here, since Register is a template
// that is given the type itself, not an object or a name.
void RegisterLevelTypes(engine::TypeRegistry& registry) {
    registry.Register<LevelManager>();
    registry.Register<GUIManager>();
    registry.Register<EnemySpawner>();
    registry.Register<MeleeEffect>();
    registry.Register<Enemy>();
    registry.Register<EnemyChanger>();
    registry.Register<DropItem>();
    registry.Register<Item>();
    registry.Register<PortalTransport>();
    registry.Register<ResultWindow>();
    registry.Register<TutorialPrompts>();
    registry.Register<FightFeedback>();
    registry.Register<HudTopBar>();
    registry.Register<SpellButtons>();
}

}  // namespace game
