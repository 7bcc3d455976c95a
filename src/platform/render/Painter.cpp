#include "platform/render/Painter.h"

#include <algorithm>
#include <cmath>

namespace engine {

std::vector<PaintPoint> CirclePoints(float cx, float cy, float radius) {
    const int segments = std::clamp(static_cast<int>(radius * 0.8f), 12, 64);
    std::vector<PaintPoint> points;
    points.reserve(segments);
    for (int i = 0; i < segments; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(segments);
        points.push_back({cx + radius * std::cos(a), cy + radius * std::sin(a)});
    }
    return points;
}

}  // namespace engine
