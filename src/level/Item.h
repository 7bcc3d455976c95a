#pragma once

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace game {

// A coin or an experience orb: what the player gains by walking into it, before his doubling.
class Item : public engine::Component {
public:
    static constexpr const char* TypeName = "Item";
    static void Reflect(engine::TypeBuilder<Item>& b);

    void Update() override;

    int IncRessource() const { return value; }
    void setValue(int val) { value = val; }

    int value = 0;
    bool rotationOn = false;

private:
    // Spin about the own vertical axis, in degrees per second of game time.
    static constexpr float SPIN_SPEED = 100.f;
};

}  // namespace game
