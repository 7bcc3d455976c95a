#pragma once

#include <vector>

#include "platform/base/Math.h"
#include "platform/sprites/Sprite.h"

namespace engine {

// A sprite as coloured triangles, the form a geometry renderer takes (SDL_RenderGeometry):
// positions in the sprite's units relative to its pivot, y up; three indices per triangle, the
// shapes' triangles in drawing order.
struct SpriteMesh {
    struct Vertex {
        float x = 0.f, y = 0.f;
        Color color;
    };
    std::vector<Vertex> vertices;
    std::vector<int> indices;
};

// Circles get `segments` edges, each rounded corner a quarter of that (at least one).
SpriteMesh BuildSpriteMesh(const Sprite& sprite, int segments = 32);

}  // namespace engine
