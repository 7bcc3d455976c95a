/*
 * Registers the shop's two component types, Clothings and ShopCard, with the registry passed in.
 */
#include "menu/ShopTypes.h"

#include "menu/Clothings.h"
#include "menu/ShopCard.h"
#include "platform/core/Reflection.h"

namespace game {

void RegisterShopTypes(engine::TypeRegistry& registry) {
    registry.Register<Clothings>();
    registry.Register<ShopCard>();
}

}  // namespace game
