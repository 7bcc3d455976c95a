#include "platform/physics/Collider.h"

#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/physics/internal/PhysicsWorld.h"

namespace engine {

void Collider::Reflect(TypeBuilder<Collider>& b) {
    b.Field("isTrigger", &Collider::isTrigger)
        .Field("center", &Collider::center)
        .Field("layer", &Collider::layer)
        .Field("detects", &Collider::detects);
}

Collider::~Collider() {
    if (_world) _world->Unregister(*this);
}

// Registration is once per life; whether the collider takes part is read from enabled and the
// object's activity at every step, since game code switches enabled directly.
void Collider::Awake() {
    runtime().System<PhysicsWorld>().Register(*this);
}
void Collider::OnEnable() {
    runtime().System<PhysicsWorld>().Register(*this);
}

Vec3 Collider::worldCenter() const {
    return gameObject().TransformPoint(center);
}

ColliderShape Collider::worldShape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Box;
    s.center = worldCenter();
    return s;
}

Aabb Collider::worldBounds() const {
    const ColliderShape s = worldShape();
    if (s.kind == ColliderShape::Kind::Sphere) return Aabb::Around(s.center, {s.radius, s.radius, s.radius});
    return Aabb::Around(s.center, s.halfExtents);
}

bool Collider::live() const {
    return enabled && gameObject().activeInHierarchy() && !gameObject().destroyed();
}

}  // namespace engine

namespace engine {

void Collider::SetLayers(const std::string& newLayer, const std::vector<std::string>& newDetects) {
    layer = newLayer;
    detects = newDetects;
    if (_world) _world->RefreshLayers(*this);
}

}  // namespace engine
