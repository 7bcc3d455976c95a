/*
 * Maps between window and canvas: Fit computes the viewport, and ToCanvas uses it to undo the
 * offset and then the scale.
 */
#include "platform/render/Canvas.h"

#include <algorithm>
#include <cmath>

namespace engine {

Viewport Canvas::Fit(int windowWidth, int windowHeight) {
    Viewport v;
    if (windowWidth <= 0 || windowHeight <= 0) return v;
    // The smaller ratio lets both sides fit: 1920x1200 gives min(1.5, 1.67) = 1.5, a 1920x1080
    // view with y = 60.
    v.scale = std::min(static_cast<float>(windowWidth) / Width, static_cast<float>(windowHeight) / Height);
    v.width = static_cast<int>(std::lround(Width * v.scale));
    v.height = static_cast<int>(std::lround(Height * v.scale));
    v.x = (windowWidth - v.width) / 2;
    v.y = (windowHeight - v.height) / 2;
    return v;
}

bool Canvas::ToCanvas(const Viewport& viewport, float windowX, float windowY, float& canvasX,
                      float& canvasY) {
    if (viewport.width <= 0 || viewport.height <= 0) return false;
    canvasX = (windowX - static_cast<float>(viewport.x)) / viewport.scale;
    canvasY = (windowY - static_cast<float>(viewport.y)) / viewport.scale;
    // The right and bottom edges are outside, so x = 1280 is rejected.
    return canvasX >= 0.f && canvasY >= 0.f && canvasX < Width && canvasY < Height;
}

}  // namespace engine
