/*
 * Places a local box in the world from its object's scale and transformed centre.
 */
#include "platform/physics/Aabb.h"

#include <cmath>

#include "platform/core/GameObject.h"

namespace engine {

Aabb Aabb::OfBox(const GameObject& object, const Vec3& center, const Vec3& size) {
    const Vec3 s = object.lossyScale();
    // Mirrored objects have negative scale; fabs keeps min below max.
    const Vec3 half{std::fabs(size.x * s.x) * 0.5f, std::fabs(size.y * s.y) * 0.5f,
                    std::fabs(size.z * s.z) * 0.5f};
    return Around(object.TransformPoint(center), half);
}

}  // namespace engine
