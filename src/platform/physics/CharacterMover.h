#pragma once

#include "platform/base/Math.h"
#include "platform/core/Reflection.h"
#include "platform/physics/Collider.h"

namespace engine {

// Kinematic character body: an upright capsule approximated by a box of width x height x width
// around its centre (by default the object's origin is at the feet). Move slides it along solid
// boxes and other movers, one axis at a time; it is a plain collider for trigger volumes. While
// switched off (enabled false) Move does nothing, and other movers and triggers ignore it.
class CharacterMover : public Collider {
public:
    static constexpr const char* TypeName = "CharacterMover";
    static void Reflect(TypeBuilder<CharacterMover>& b);

    CharacterMover() { center = {0.f, 1.f, 0.f}; }

    // Moves the object by delta world units, stopping at whatever is solid in the way.
    void Move(const Vec3& delta);
    // Standing on something after the last Move.
    bool isGrounded() const { return _grounded; }

    ColliderShape worldShape() const override;

    float width = 1.f;
    float height = 2.f;

private:
    bool _grounded = false;
};

}  // namespace engine
