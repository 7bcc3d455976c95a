#pragma once

#include "platform/base/Math.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/physics/Aabb.h"

namespace engine {

class PhysicsWorld;

// Static level geometry (floors, walls, platforms) that character movers cannot pass. It takes
// no part in trigger notifications.
class SolidBox : public Component {
public:
    static constexpr const char* TypeName = "SolidBox";
    static void Reflect(TypeBuilder<SolidBox>& b);

    ~SolidBox() override;
    void Awake() override;
    void OnEnable() override;

    Vec3 center;               // offset from the object's origin
    Vec3 size{1.f, 1.f, 1.f};  // full extents in the object's local space

    Aabb worldBounds() const;
    bool live() const;  // enabled, on an active object that is not being removed

private:
    friend class PhysicsWorld;
    PhysicsWorld* _world = nullptr;
};

}  // namespace engine
