/*
 * Registers the ad and promotion component classes with the engine's type registry, one Register
 * call for each class.
 */
#include "ads/AdsTypes.h"

#include "ads/CrossPromo.h"
#include "ads/LoadAndShowTest.h"
#include "ads/UniAdNew.h"
#include "platform/core/Reflection.h"

namespace game {

void RegisterAdsTypes(engine::TypeRegistry& registry) {
    registry.Register<UniAdNew>();
    registry.Register<LoadAndShowTest>();
    registry.Register<CrossPromo>();
}

}  // namespace game
