#pragma once

#include "platform/base/Math.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace game {

// A cloud strip drifting along its own x axis. Past spawnX it spawns its one successor at start;
// past maxX it removes itself, so a chain of strips scrolls the sky without end.
class Clouding : public engine::Component {
public:
    static constexpr const char* TypeName = "Clouding";
    static void Reflect(engine::TypeBuilder<Clouding>& b);

    void Update() override;

    float speed = 0.f;
    float spawnX = 0.f;
    float maxX = 0.f;
    engine::Vec3 start;
    const engine::Template* clouds = nullptr;

private:
    bool spawned = false;
};

}  // namespace game
