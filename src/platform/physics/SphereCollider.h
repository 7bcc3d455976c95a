#pragma once

#include "platform/core/Reflection.h"
#include "platform/physics/Collider.h"

namespace engine {

// A sphere volume. Its world radius is radius times the largest of the object's scale axes.
class SphereCollider : public Collider {
public:
    static constexpr const char* TypeName = "SphereCollider";
    static void Reflect(TypeBuilder<SphereCollider>& b);

    ColliderShape worldShape() const override;

    float radius = 0.5f;
};

}  // namespace engine
