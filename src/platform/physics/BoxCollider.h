#pragma once

#include "platform/base/Math.h"
#include "platform/core/Reflection.h"
#include "platform/physics/Collider.h"

namespace engine {

// A box volume, axis-aligned in the world; size may be changed at any time and counts from the
// next physics step.
class BoxCollider : public Collider {
public:
    static constexpr const char* TypeName = "BoxCollider";
    static void Reflect(TypeBuilder<BoxCollider>& b);

    ColliderShape worldShape() const override;

    Vec3 size{1.f, 1.f, 1.f};  // full extents in the object's local space
};

}  // namespace engine
