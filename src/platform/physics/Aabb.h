#pragma once

#include <algorithm>

#include "platform/base/Math.h"

namespace engine {

class GameObject;

// An axis-aligned box in world space.
struct Aabb {
    Vec3 min;
    Vec3 max;

    // A box given in an object's local space (centre offset and full size), placed in the world:
    // the object's scale applies, its rotation does not (volumes stay axis-aligned).
    static Aabb OfBox(const GameObject& object, const Vec3& center, const Vec3& size);
    static Aabb Around(const Vec3& center, const Vec3& halfExtents) {
        return {center - halfExtents, center + halfExtents};
    }

    Vec3 Center() const { return (min + max) * 0.5f; }
    Vec3 HalfExtents() const { return (max - min) * 0.5f; }
    // Closed intervals: boxes that only touch count as overlapping, so volumes flat in z still meet.
    bool Overlaps(const Aabb& o) const {
        return min.x <= o.max.x && o.min.x <= max.x && min.y <= o.max.y && o.min.y <= max.y &&
               min.z <= o.max.z && o.min.z <= max.z;
    }
    Aabb Merged(const Aabb& o) const {
        return {{std::min(min.x, o.min.x), std::min(min.y, o.min.y), std::min(min.z, o.min.z)},
                {std::max(max.x, o.max.x), std::max(max.y, o.max.y), std::max(max.z, o.max.z)}};
    }
    Aabb Moved(const Vec3& d) const { return {min + d, max + d}; }
};

}  // namespace engine
