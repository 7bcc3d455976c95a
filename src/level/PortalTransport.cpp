/*
 * Resolves the linked destination anew on each call, so the answer follows a portal that has moved
 * since the last one.
 */
#include "level/PortalTransport.h"

#include "platform/core/GameObject.h"

namespace game {

void PortalTransport::Reflect(engine::TypeBuilder<PortalTransport>& b) {
    b.Field("portal", &PortalTransport::portal);
}

engine::Vec3 PortalTransport::getNewPosition() const {
    if (const engine::GameObject* destination = portal.get()) return destination->position();
    return gameObject().position();
}

}  // namespace game
