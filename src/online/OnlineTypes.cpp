/*
 * Makes the backend client and the consent component known to the engine's type registry.
 */
#include "online/OnlineTypes.h"

#include "online/DSGVO.h"
#include "online/connPHP.h"
#include "platform/core/Reflection.h"

namespace game {

void RegisterOnlineTypes(engine::TypeRegistry& registry) {
    registry.Register<connPHP>();
    registry.Register<DSGVO>();
}

}  // namespace game
