/*
 * Derives the point the view looks at from the camera object's position.
 */
#include "platform/render/Camera.h"

#include <algorithm>

#include "platform/core/GameObject.h"

namespace engine {

void Camera::Reflect(TypeBuilder<Camera>& b) {
    b.Field("pixelsPerUnit", &Camera::pixelsPerUnit)
        .Field("minX", &Camera::minX)
        .Field("maxX", &Camera::maxX)
        .Field("heightOffset", &Camera::heightOffset)
        .Field("background", &Camera::background);
}

Vec3 Camera::ViewCentre() const {
    Vec3 p = gameObject().position();
    // std::clamp needs ordered bounds; crossed ones give their midpoint, so minX 4 and maxX 2
    // yield 3.
    p.x = minX <= maxX ? std::clamp(p.x, minX, maxX) : (minX + maxX) / 2.f;
    p.y += heightOffset;
    return p;
}

}  // namespace engine
