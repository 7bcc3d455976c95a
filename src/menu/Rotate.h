#pragma once

#include "platform/base/Math.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace game {

// A steady spin about the vertical axis, 100 degrees per second of game time.
class Rotate : public engine::Component {
public:
    static constexpr const char* TypeName = "Rotate";
    static void Reflect(engine::TypeBuilder<Rotate>& b);

    void Start() override;
    void Update() override;

private:
    static constexpr float SPIN_SPEED = 100.f;
    engine::Vec3 angle;  // Euler angles in degrees; x and z keep their starting values
};

}  // namespace game
