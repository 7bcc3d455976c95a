/*
 * Registers the soundtrack picker and the scenery components, such as the waterfall and the two
 * rotators, with the registry passed in. A new scenery component needs its own line here.
 */
#include "menu/SceneryTypes.h"

#include "menu/Clouding.h"
#include "menu/CoinBlaster.h"
#include "menu/Rotate.h"
#include "menu/RotateObjects.h"
#include "menu/Soundbar.h"
#include "menu/Waterfall.h"
#include "platform/core/Reflection.h"

namespace game {

void RegisterSceneryTypes(engine::TypeRegistry& registry) {
    registry.Register<Soundbar>();
    registry.Register<Clouding>();
    registry.Register<CoinBlaster>();
    registry.Register<Waterfall>();
    registry.Register<Rotate>();
    registry.Register<RotateObjects>();
}

}  // namespace game
