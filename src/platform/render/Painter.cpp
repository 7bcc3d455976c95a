/*
 * Turns circles into polygon outlines whose point count follows their drawn size.
 */
#include "platform/render/Painter.h"

#include <algorithm>
#include <cmath>

namespace engine {

int CircleSegments(float radius, float pixelsPerUnit) {
    // Drawn radius 50 gives 40 segments, 10 is raised to 12 and 100 is cut to 64.
    return std::clamp(static_cast<int>(radius * pixelsPerUnit * 0.8f), 12, MaxCircleSegments);
}

std::vector<PaintPoint> CirclePoints(float cx, float cy, float radius, float pixelsPerUnit) {
    const int segments = CircleSegments(radius, pixelsPerUnit);
    std::vector<PaintPoint> points;
    points.reserve(segments);
    for (int i = 0; i < segments; ++i) {
        // The angle stops one step short of a full turn, so the first point is not repeated.
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(segments);
        points.push_back({cx + radius * std::cos(a), cy + radius * std::sin(a)});
    }
    return points;
}

}  // namespace engine
