/*
 * Turns a sprite's shapes into one triangle list. Each shape is first reduced to an outline of
 * points, which is then cut into triangles and appended to the mesh, so later shapes are drawn
 * over earlier ones.
 */
#include "platform/sprites/SpriteMesh.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {

namespace {

// Every shape is convex, so a fan from its first point covers it.
void AddFan(SpriteMesh& mesh, const std::vector<SpritePoint>& outline, const Color& color,
            SpritePoint origin) {
    // Fewer than three points enclose no area, so such a shape adds neither vertices nor indices.
    if (outline.size() < 3) return;
    // Indices count from the start of the whole mesh: a four-point outline added after 10 vertices
    // gives 10, 11, 12 and 10, 12, 13.
    const int first = static_cast<int>(mesh.vertices.size());
    for (const SpritePoint& p : outline) mesh.vertices.push_back({p.x - origin.x, p.y - origin.y, color});
    for (int k = 1; k + 1 < static_cast<int>(outline.size()); ++k) {
        mesh.indices.push_back(first);
        mesh.indices.push_back(first + k);
        mesh.indices.push_back(first + k + 1);
    }
}

void AddArc(std::vector<SpritePoint>& out, SpritePoint center, float radius, float from, float to,
            int steps) {
    // Both ends are included, so steps + 1 points come out; steps must not be zero, as it divides.
    for (int k = 0; k <= steps; ++k) {
        const float a = from + (to - from) * static_cast<float>(k) / static_cast<float>(steps);
        out.push_back({center.x + radius * std::cos(a), center.y + radius * std::sin(a)});
    }
}

}  // namespace

SpriteMesh BuildSpriteMesh(const Sprite& sprite, int segments) {
    constexpr float pi = std::numbers::pi_v<float>;
    segments = std::max(segments, 4);
    const int cornerSteps = std::max(segments / 4, 1);
    // The pivot is a fraction of the size: 0.5 with a width of 8 puts the origin at x = 4.
    const SpritePoint origin{sprite.pivot.x * sprite.width, sprite.pivot.y * sprite.height};
    SpriteMesh mesh;
    for (const SpriteShape& shape : sprite.shapes) {
        std::vector<SpritePoint> outline;
        switch (shape.kind) {
            case SpriteShape::Kind::Polygon:
                outline = shape.points;
                break;
            case SpriteShape::Kind::Circle:
                AddArc(outline, shape.center, shape.radius, 0.f, 2.f * pi, segments);
                outline.pop_back();  // the last point repeats the first
                break;
            case SpriteShape::Kind::Rect: {
                const float r = shape.radius;
                const SpritePoint lo = shape.min, hi = shape.max;
                if (r <= 0.f) {
                    outline = {lo, {hi.x, lo.y}, hi, {lo.x, hi.y}};
                    break;
                }
                // The arcs run counter-clockwise (y up) from the lower right corner; the straight
                // sides arise where one arc's end joins the next one's start.
                AddArc(outline, {hi.x - r, lo.y + r}, r, -pi / 2.f, 0.f, cornerSteps);
                AddArc(outline, {hi.x - r, hi.y - r}, r, 0.f, pi / 2.f, cornerSteps);
                AddArc(outline, {lo.x + r, hi.y - r}, r, pi / 2.f, pi, cornerSteps);
                AddArc(outline, {lo.x + r, lo.y + r}, r, pi, 1.5f * pi, cornerSteps);
                break;
            }
        }
        AddFan(mesh, outline, shape.fill, origin);
    }
    return mesh;
}

}  // namespace engine
