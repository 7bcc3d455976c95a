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

    // How the view is drawn this frame, set by whatever shakes or holds it. They are not in the
    // table: they move only the picture, never what the world is.
    float shakeX = 0.f, shakeY = 0.f;  // canvas pixels the drawn world moves by (y up)
    bool hold = false;                 // the world is drawn where it was when the hold began
};

}  // namespace engine
