#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/Math.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/physics/Aabb.h"

namespace engine {

class PhysicsWorld;

// A volume's shape in the world: a sphere, or an axis-aligned box.
struct ColliderShape {
    enum class Kind { Sphere, Box } kind = Kind::Box;
    Vec3 center;
    Vec3 halfExtents;    // box
    float radius = 0.f;  // sphere

    static ColliderShape FromBox(const Aabb& box) {
        return {Kind::Box, box.Center(), box.HalfExtents(), 0.f};
    }
};

// Base of the trigger-physics volumes. A trigger volume is told about every collider that enters
// or leaves it, and the other side is told too; two plain (non-trigger) colliders ignore each
// other. Notifications go to every enabled component of both objects as OnTriggerEnter and
// OnTriggerExit. A collider is part of the world while it is enabled and its object is active;
// switching it off, deactivating or removing its object, or resizing or moving it apart all
// end its contacts with a leave notification. A collider never meets colliders of its own object,
// its ancestors or its descendants. A bare Collider is a point at its centre.
class Collider : public Component {
public:
    static constexpr const char* TypeName = "Collider";
    static void Reflect(TypeBuilder<Collider>& b);

    ~Collider() override;
    void Awake() override;
    void OnEnable() override;

    bool isTrigger = false;
    Vec3 center;  // offset from the object's origin, in its local space
    // Which pairs are looked at: two colliders meet only when one of them detects the other's
    // layer. An empty list detects every layer. Read when the collider joins the world.
    std::string layer = "Default";
    std::vector<std::string> detects;
    // For code that changes them after the collider joined the world.
    void SetLayers(const std::string& newLayer, const std::vector<std::string>& newDetects);

    Vec3 worldCenter() const;
    virtual ColliderShape worldShape() const;
    Aabb worldBounds() const;
    // Takes part in this step: enabled, on an active object that is not being removed.
    bool live() const;

private:
    friend class PhysicsWorld;
    PhysicsWorld* _world = nullptr;
    std::uint64_t _serial = 0;  // registration order; orders pairs and notifications
    std::size_t _index = 0;     // slot in the world's list
    std::uint64_t _layerBit = 0;
    float _lastMinX = 0.f;  // where it was at the last step, to keep the world's order
    std::uint64_t _detectMask = 0;
};

}  // namespace engine
