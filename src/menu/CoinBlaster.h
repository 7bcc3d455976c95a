#pragma once

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace game {

// Bursts of decorative coins at random places around "Player", at random pauses.
class CoinBlaster : public engine::Component {
public:
    static constexpr const char* TypeName = "CoinBlaster";
    static void Reflect(engine::TypeBuilder<CoinBlaster>& b);

    void Update() override;

    const engine::Template* coinBurst = nullptr;
    float timerInitMin = 1.f;
    float timerInitMax = 1.f;
    float xMin = 0.f;
    float xMax = 0.f;
    float yMin = 0.f;
    float yMax = 0.f;

private:
    // Zero at creation, so the first burst comes in the first frame.
    float timer = 0.f;
};

}  // namespace game
