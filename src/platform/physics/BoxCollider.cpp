/*
 * Registers the box's size for reflection and derives its world shape afresh on each call.
 */
#include "platform/physics/BoxCollider.h"

namespace engine {

void BoxCollider::Reflect(TypeBuilder<BoxCollider>& b) {
    b.Base<Collider>();
    b.Field("size", &BoxCollider::size);
}

ColliderShape BoxCollider::worldShape() const {
    return ColliderShape::FromBox(Aabb::OfBox(gameObject(), center, size));
}

}  // namespace engine
