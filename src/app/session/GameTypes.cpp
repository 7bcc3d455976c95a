/*
 * Builds a fresh registry on each call and fills it with the engine's types first, then the
 * game's, for the caller to share.
 */
#include "app/session/GameTypes.h"

#include "ads/AdsTypes.h"
#include "character/CharacterTypes.h"
#include "level/LevelTypes.h"
#include "menu/MenuTypes.h"
#include "menu/SceneryTypes.h"
#include "menu/ShopTypes.h"
#include "online/OnlineTypes.h"
#include "platform/EngineTypes.h"
#include "platform/core/Reflection.h"
#include "platform/render/RenderTypes.h"

namespace game {

std::shared_ptr<engine::TypeRegistry> MakeTypeRegistry() {
    auto registry = std::make_shared<engine::TypeRegistry>();
    engine::RegisterEngineTypes(*registry);
    engine::RegisterRenderTypes(*registry);
    // A new group of component types needs its own call in this list, or components of those types
    // are missing from the registry.
    RegisterLevelTypes(*registry);
    RegisterCharacterTypes(*registry);
    RegisterOnlineTypes(*registry);
    RegisterMenuTypes(*registry);
    RegisterAdsTypes(*registry);
    RegisterShopTypes(*registry);
    RegisterSceneryTypes(*registry);
    return registry;
}

}  // namespace game
