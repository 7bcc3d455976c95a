#pragma once

#include "platform/base/Math.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace engine {

// The view of the world: centred on its object (which may follow a figure as its child), held
// within [minX, maxX] so the stage's ends stay on screen, showing pixelsPerUnit canvas pixels
// per world unit over a background colour.
class Camera : public Component {
public:
    static constexpr const char* TypeName = "Camera";
    static void Reflect(TypeBuilder<Camera>& b);

    // The world point at the canvas centre, after the bounds.
    Vec3 ViewCentre() const;

    float pixelsPerUnit = 60.f;
    float minX = -1e6f;
    float maxX = 1e6f;
    float heightOffset = 2.f;  // the view looks this far above its object
    Color background{0.55f, 0.78f, 0.93f, 1.f};
};

}  // namespace engine
