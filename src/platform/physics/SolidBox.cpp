/*
 * Ties static level geometry to the physics world: a box registers itself on waking or enabling,
 * leaves on destruction, and supplies the bounds that block movers.
 */
#include "platform/physics/SolidBox.h"

#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/physics/internal/PhysicsWorld.h"

namespace engine {

void SolidBox::Reflect(TypeBuilder<SolidBox>& b) {
    b.Field("center", &SolidBox::center).Field("size", &SolidBox::size);
}

SolidBox::~SolidBox() {
    if (_world) _world->Unregister(*this);
}

void SolidBox::Awake() {
    runtime().System<PhysicsWorld>().Register(*this);
}
void SolidBox::OnEnable() {
    // Register returns early for a solid it already holds, so repeated enabling adds no duplicate.
    runtime().System<PhysicsWorld>().Register(*this);
}

Aabb SolidBox::worldBounds() const {
    return Aabb::OfBox(gameObject(), center, size);
}

bool SolidBox::live() const {
    return enabled && gameObject().activeInHierarchy() && !gameObject().destroyed();
}

}  // namespace engine
