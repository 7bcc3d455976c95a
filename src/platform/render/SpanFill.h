#pragma once

#include <cstdint>

#include "platform/base/Math.h"
#include "platform/images/ImageCodec.h"
#include "platform/render/Painter.h"

namespace engine {

// Fills a convex polygon into an RGBA image row by row: a pixel is covered when its centre lies
// inside. Colours are composited with straight (not premultiplied) alpha, so a translucent shape
// over a transparent pixel keeps its own colour and the image can later be blended over a scene
// exactly as the shape would have been drawn there. Points are in the image's pixels, y down.
void FillConvexSpans(RgbaImage& image, const PaintPoint* points, int count, const Color& color);

// The colour as four bytes, rounded as the renderers round it.
struct ColorBytes {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
};
ColorBytes ToBytes(const Color& color);

}  // namespace engine
