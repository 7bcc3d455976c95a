#pragma once

#include <string>

#include "platform/base/Math.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace engine {

// A sprite shown at its object in the world, one sprite unit per world unit times the object's
// scale. Lower orders draw first; parallax 1 moves with the world, smaller values lag behind the
// camera as distant layers do (0 stays fixed on screen).
class SpriteRenderer : public Component {
public:
    static constexpr const char* TypeName = "SpriteRenderer";
    static void Reflect(TypeBuilder<SpriteRenderer>& b);

    std::string sprite;
    int order = 0;
    float parallax = 1.f;
    Color color{1.f, 1.f, 1.f, 1.f};
};

}  // namespace engine
