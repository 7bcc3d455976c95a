#pragma once

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace game {

// An enemy character's sensor: tells the nearest controller on this object or above it when
// the player enters or leaves this object's trigger volume.
class Colliders : public engine::Component {
public:
    static constexpr const char* TypeName = "Colliders";
    static void Reflect(engine::TypeBuilder<Colliders>& b);

    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

    // false: follow sensor; true: attack sensor.
    bool mode = false;

private:
    void Report(engine::Collider& other, bool inside);
};

}  // namespace game
