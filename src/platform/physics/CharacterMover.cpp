/*
 * Moves a character's box through the physics world and applies the result to its object.
 */
#include "platform/physics/CharacterMover.h"

#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/physics/internal/PhysicsWorld.h"

namespace engine {

void CharacterMover::Reflect(TypeBuilder<CharacterMover>& b) {
    b.Base<Collider>();
    b.Field("width", &CharacterMover::width)
        .Field("height", &CharacterMover::height)
        .Field("grounded", &CharacterMover::_grounded, Access::CodeOwned);
}

void CharacterMover::Move(const Vec3& delta) {
    if (!live()) return;
    // The mover passes itself along with its bounds; the object then shifts by r.moved, which may
    // differ from delta.
    const PhysicsWorld::MoveResult r = runtime().System<PhysicsWorld>().MoveBox(worldBounds(), delta, this);
    gameObject().SetPosition(gameObject().position() + r.moved);
    _grounded = r.grounded;
}

ColliderShape CharacterMover::worldShape() const {
    // Width serves for both x and z, so the footprint is square before scaling.
    return ColliderShape::FromBox(Aabb::OfBox(gameObject(), center, {width, height, width}));
}

}  // namespace engine
