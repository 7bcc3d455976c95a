#pragma once

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace game {

// A pendulum swing about the own z axis between -maxRot and +maxRot degrees around the rest angle 0.
class RotateObjects : public engine::Component {
public:
    static constexpr const char* TypeName = "RotateObjects";
    static void Reflect(engine::TypeBuilder<RotateObjects>& b);

    void Update() override;

    float speed = 0.f;   // degrees per second
    float maxRot = 0.f;  // amplitude in degrees, below 120
    bool dir = true;     // true: the angle is increasing
};

}  // namespace game
