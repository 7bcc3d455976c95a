/*
 * Gives the base collider a sphere in place of its box for bounds and contact tests.
 */
#include "platform/physics/SphereCollider.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"

namespace engine {

void SphereCollider::Reflect(TypeBuilder<SphereCollider>& b) {
    b.Base<Collider>();
    b.Field("radius", &SphereCollider::radius);
}

ColliderShape SphereCollider::worldShape() const {
    const Vec3 s = gameObject().lossyScale();
    ColliderShape shape;
    shape.kind = ColliderShape::Kind::Sphere;
    shape.center = worldCenter();
    // Absolute values keep mirrored scales from shrinking the sphere: radius 0.5 at scale (-2, 1,
    // 1) gives 1.
    shape.radius = std::fabs(radius) * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
    return shape;
}

}  // namespace engine
