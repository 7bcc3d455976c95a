/*
 * Sums the areas of a mesh's indexed triangles, counting overlapping ones separately.
 */
#pragma once

#include <cmath>
#include <cstddef>

#include "platform/sprites/SpriteMesh.h"

namespace testing_support {

// The area a mesh's triangles cover.
inline float MeshArea(const engine::SpriteMesh& mesh) {
    float area = 0.f;
    for (std::size_t k = 0; k + 2 < mesh.indices.size(); k += 3) {
        const auto& a = mesh.vertices[static_cast<std::size_t>(mesh.indices[k])];
        const auto& b = mesh.vertices[static_cast<std::size_t>(mesh.indices[k + 1])];
        const auto& c = mesh.vertices[static_cast<std::size_t>(mesh.indices[k + 2])];
        // Half the cross product of two edges, with either winding: (0,0), (4,0), (0,3) gives 0.5
        // * |4 * 3 - 0 * 0| = 6.
        area += 0.5f * std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
    }
    return area;
}

}  // namespace testing_support
