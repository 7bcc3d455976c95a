#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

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

// Where the channels sit in a 32-bit pixel of a target (bit shifts; alpha -1 when it has none).
struct PixelLayout {
    int red = 0, green = 8, blue = 16, alpha = 24;
    constexpr bool operator==(const PixelLayout&) const = default;
};

// A picture made ready to be composited into 32-bit pixels of one layout: each row as runs of
// opaque pixels (copied) and of translucent ones (blended), transparent pixels skipped. Copying a
// cached figure this way costs little more than the pixels it covers.
class SpanPicture {
public:
    SpanPicture(const RgbaImage& image, const PixelLayout& layout);

    // Over the target's pixels (pitch bytes a row) with the picture's top left at (x, y), only
    // within the clip box [x0, x1) x [y0, y1).
    void Draw(std::uint8_t* target, int pitch, int x, int y, int x0, int y0, int x1, int y1) const;

    int width() const { return _width; }
    int height() const { return _height; }
    std::size_t bytes() const;
    const PixelLayout& layout() const { return _layout; }

private:
    struct Run {
        std::int32_t x = 0;
        std::int32_t length = 0;
        std::uint32_t first = 0;  // its first pixel in _pixels
        bool opaque = false;
    };
    int _width = 0;
    int _height = 0;
    PixelLayout _layout;
    std::vector<std::uint32_t> _rowRuns;  // row y's runs are [_rowRuns[y], _rowRuns[y + 1])
    std::vector<Run> _runs;
    std::vector<std::uint32_t> _pixels;  // the covered pixels, in the target's layout
    std::vector<std::uint8_t> _alpha;    // and their alpha
};

// A translucent colour over the target's pixels (pitch bytes a row) in [x0, x1) x [y0, y1),
// blended as a picture's translucent pixels are.
void BlendBox(std::uint8_t* target, int pitch, const PixelLayout& layout, const ColorBytes& color, int x0,
              int y0, int x1, int y1);

}  // namespace engine
