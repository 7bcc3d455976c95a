#pragma once

#include "platform/base/Math.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace engine {

// A one-shot burst of particles flying out from its object. The front end draws the particles from
// the burst's age; the object removes itself when the burst is over.
class ParticleBurst : public Component {
public:
    static constexpr const char* TypeName = "ParticleBurst";
    static void Reflect(TypeBuilder<ParticleBurst>& b);

    void Update() override;

    int count = 8;
    float speed = 2.f;     // units per second outwards
    float gravity = 4.f;   // units per second squared downwards
    float lifetime = 1.f;  // seconds of game time
    Color color;

    float age = 0.f;
};

}  // namespace engine
