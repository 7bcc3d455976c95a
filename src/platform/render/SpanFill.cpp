/*
 * Software rasterising in two stages. FillConvexSpans paints shapes into an RGBA byte image, using
 * Over for each covered pixel; a SpanPicture is then built from such an image, already converted
 * to a target's 32-bit layout, and its Draw puts it on that target. BlendBox lays a single colour
 * on the same kind of target, and shares Blend with Draw so that both give the same result for the
 * same alpha. The picture keeps the layout it was built with, so it must be rebuilt for a target
 * whose channels sit elsewhere.
 */
#include "platform/render/SpanFill.h"

#include <algorithm>
#include <cmath>

namespace engine {

// Out-of-range channels are clamped before scaling, so the cast cannot wrap; adding 0.5 rounds to
// nearest, so 0.5 becomes 128.
ColorBytes ToBytes(const Color& c) {
    auto byte = [](float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); };
    return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

namespace {

// Straight-alpha "over": the result's colour is the coverage-weighted mean of both colours.
void Over(std::uint8_t* p, const ColorBytes& s) {
    const int da = p[3];
    // Past this test da is above 0 and s.a below 255, so keep, and with it the divisor outA255,
    // cannot be zero.
    if (s.a == 255 || da == 0) {
        p[0] = s.r, p[1] = s.g, p[2] = s.b, p[3] = s.a;
        return;
    }
    const int sa = s.a;
    const int keep = da * (255 - sa);  // the destination's weight, in 255ths squared
    // With both alphas 128, keep is 16256 and outA255 is 48896: the alpha comes out as 192, and a
    // channel of 255 over 0 as 170, not 128, because the half-transparent destination weighs less.
    const int outA255 = sa * 255 + keep;
    auto mix = [&](int sc, int dc) {
        return static_cast<std::uint8_t>((sc * sa * 255 + dc * keep + outA255 / 2) / outA255);
    };
    p[0] = mix(s.r, p[0]);
    p[1] = mix(s.g, p[1]);
    p[2] = mix(s.b, p[2]);
    p[3] = static_cast<std::uint8_t>((outA255 + 127) / 255);
}

}  // namespace

// Only the leftmost and rightmost crossings of a row are kept, which is why the polygon must be
// convex: a notch would be filled in. The points may run in either direction.
void FillConvexSpans(RgbaImage& image, const PaintPoint* points, int count, const Color& color) {
    if (count < 3 || image.width <= 0 || image.height <= 0) return;
    const ColorBytes c = ToBytes(color);
    if (c.a == 0) return;
    float top = points[0].y, bottom = points[0].y;
    for (int i = 1; i < count; ++i) top = std::min(top, points[i].y), bottom = std::max(bottom, points[i].y);
    // Rows whose centre lies in [top, bottom).
    const int y0 = std::max(0, static_cast<int>(std::ceil(top - 0.5f)));
    // Half-open like the rows: from 1.5 to 3.5, rows 1 and 2 are filled and row 3, whose centre is
    // exactly 3.5, is left out.
    const int y1 = std::min(image.height, static_cast<int>(std::ceil(bottom - 0.5f)));
    for (int y = y0; y < y1; ++y) {
        const float cy = static_cast<float>(y) + 0.5f;
        float left = 1e30f, right = -1e30f;
        for (int i = 0; i < count; ++i) {
            const PaintPoint& a = points[i];
            const PaintPoint& b = points[i + 1 == count ? 0 : i + 1];
            // A horizontal edge has both ends on the same side and is skipped here, so the
            // division below never sees b.y equal to a.y.
            if ((a.y <= cy) == (b.y <= cy)) continue;  // the edge does not cross this row
            const float x = a.x + (cy - a.y) * (b.x - a.x) / (b.y - a.y);
            left = std::min(left, x), right = std::max(right, x);
        }
        // A row without crossings still holds the 1e30 sentinels and must leave before they are
        // cast to int, which cannot hold them.
        if (left >= right) continue;
        const int x0 = std::max(0, static_cast<int>(std::ceil(left - 0.5f)));
        const int x1 = std::min(image.width, static_cast<int>(std::ceil(right - 0.5f)));
        std::uint8_t* p = image.pixels.data() + (static_cast<std::size_t>(y) * image.width + x0) * 4;
        for (int x = x0; x < x1; ++x, p += 4) Over(p, c);
    }
}

// Alphas 0, 255, 255, 128 in a row give an opaque run at x 1 of length 2 and a translucent one at
// x 3 of length 1. The image must hold width * height * 4 bytes.
SpanPicture::SpanPicture(const RgbaImage& image, const PixelLayout& layout)
    : _width(image.width), _height(image.height), _layout(layout) {
    _rowRuns.reserve(static_cast<std::size_t>(_height) + 1);
    for (int y = 0; y < _height; ++y) {
        _rowRuns.push_back(static_cast<std::uint32_t>(_runs.size()));
        const std::uint8_t* row = image.pixels.data() + static_cast<std::size_t>(y) * _width * 4;
        int x = 0;
        while (x < _width) {
            const std::uint8_t a = row[x * 4 + 3];
            if (a == 0) {
                ++x;
                continue;
            }
            Run run;
            run.x = x;
            run.opaque = a == 255;
            run.first = static_cast<std::uint32_t>(_pixels.size());
            while (x < _width && row[x * 4 + 3] != 0 && (row[x * 4 + 3] == 255) == run.opaque) {
                const std::uint8_t* p = row + x * 4;
                std::uint32_t pixel = static_cast<std::uint32_t>(p[0]) << layout.red |
                                      static_cast<std::uint32_t>(p[1]) << layout.green |
                                      static_cast<std::uint32_t>(p[2]) << layout.blue;
                if (layout.alpha >= 0) pixel |= static_cast<std::uint32_t>(p[3]) << layout.alpha;
                // Pixel and alpha are pushed together, so a run's first indexes both arrays.
                _pixels.push_back(pixel);
                _alpha.push_back(p[3]);
                ++x;
            }
            run.length = x - run.x;
            _runs.push_back(run);
        }
    }
    // A closing entry, so that the last row also finds its end at y + 1.
    _rowRuns.push_back(static_cast<std::uint32_t>(_runs.size()));
}

// Five bytes a covered pixel: four of colour and one of alpha.
std::size_t SpanPicture::bytes() const {
    return _pixels.size() * 5 + _runs.size() * sizeof(Run) + _rowRuns.size() * 4;
}

namespace {

// The usual layouts: red and blue 16 bits apart with green between, alpha on top or none.
bool Packed(const PixelLayout& l) {
    // Blend's fixed masks rely on these positions; red and blue may swap since both get the same
    // arithmetic.
    return l.green == 8 && ((l.red == 0 && l.blue == 16) || (l.red == 16 && l.blue == 0)) &&
           (l.alpha == 24 || l.alpha < 0);
}

// v / 255 for v below 65536, without a division (so that a row's loop vectorises).
inline std::uint32_t Div255(std::uint32_t v) {
    // The product stays within 32 bits for that range; 254 gives 0, 255 gives 1 and 65025 gives
    // 255.
    return (v * 0x8081u) >> 23;
}

// Straight alpha: source pixel s (in the target's layout) with alpha a over target pixel d.
inline std::uint32_t Blend(std::uint32_t s, std::uint32_t d, std::uint32_t a, const PixelLayout& l,
                           bool packed) {
    if (packed) {
        // Red and blue blended together in one word, green in another.
        const std::uint32_t a1 = a + 1u, keep = 256u - a1;
        // The weights add up to 256, so a channel's sum is at most 65280 and cannot carry into its
        // neighbour. Alpha 255 gives a1 = 256 and keep = 0, the source unchanged.
        const std::uint32_t rb = (((s & 0xff00ffu) * a1 + (d & 0xff00ffu) * keep) >> 8) & 0xff00ffu;
        const std::uint32_t g = (((s & 0xff00u) * a1 + (d & 0xff00u) * keep) >> 8) & 0xff00u;
        std::uint32_t out = rb | g;
        if (l.alpha == 24) out |= (a + Div255((d >> 24) * (255u - a) + 127u)) << 24;
        return out;
    }
    const int ia = static_cast<int>(a);
    auto mix = [&](int shift) {
        const int sc = static_cast<int>((s >> shift) & 0xff), dc = static_cast<int>((d >> shift) & 0xff);
        // Division truncates toward zero, so the rounding term takes the sign of the difference: 0
        // over 255 at alpha 128 gives -32767 / 255 = -128, hence 127.
        return static_cast<std::uint32_t>(dc + ((sc - dc) * ia + (sc >= dc ? 127 : -127)) / 255) << shift;
    };
    std::uint32_t out = mix(l.red) | mix(l.green) | mix(l.blue);
    if (l.alpha >= 0) {
        const int da = static_cast<int>((d >> l.alpha) & 0xff);
        out |= static_cast<std::uint32_t>(ia + (da * (255 - ia) + 127) / 255) << l.alpha;
    }
    return out;
}

}  // namespace

// The clip box must lie inside the target, as nothing here checks the target's size; x and y may
// be negative.
void SpanPicture::Draw(std::uint8_t* target, int pitch, int x, int y, int x0, int y0, int x1, int y1) const {
    const int top = std::max(y, y0), bottom = std::min(y + _height, y1);
    const bool packed = Packed(_layout);
    for (int ty = top; ty < bottom; ++ty) {
        auto* row = reinterpret_cast<std::uint32_t*>(target + static_cast<std::ptrdiff_t>(ty) * pitch);
        const std::size_t py = static_cast<std::size_t>(ty - y);
        for (std::uint32_t r = _rowRuns[py]; r < _rowRuns[py + 1]; ++r) {
            const Run& run = _runs[r];
            const int from = std::max(x + run.x, x0), to = std::min(x + run.x + run.length, x1);
            if (from >= to) continue;
            // Skips what the clip cuts off on the left: with x = -3, run.x = 1 and x0 = 0, from is
            // 0 and the copy starts at the run's third pixel.
            const std::uint32_t* src = _pixels.data() + run.first + (from - x - run.x);
            if (run.opaque) {
                std::copy(src, src + (to - from), row + from);
                continue;
            }
            const std::uint8_t* alpha = _alpha.data() + run.first + (from - x - run.x);
            for (int tx = from; tx < to; ++tx, ++src, ++alpha)
                row[tx] = Blend(*src, row[tx], *alpha, _layout, packed);
        }
    }
}

void BlendBox(std::uint8_t* target, int pitch, const PixelLayout& layout, const ColorBytes& color, int x0,
              int y0, int x1, int y1) {
    // The alpha is left out of s because Blend works out the result's alpha itself.
    const std::uint32_t s = static_cast<std::uint32_t>(color.r) << layout.red |
                            static_cast<std::uint32_t>(color.g) << layout.green |
                            static_cast<std::uint32_t>(color.b) << layout.blue;
    const bool packed = Packed(layout);
    // A whole screen dimmed behind a window goes through here every frame: each layout gets a loop
    // of its own the compiler can vectorise.
    auto rows = [&](auto blend) {
        for (int ty = y0; ty < y1; ++ty) {
            auto* row = reinterpret_cast<std::uint32_t*>(target + static_cast<std::ptrdiff_t>(ty) * pitch);
            for (int tx = x0; tx < x1; ++tx) row[tx] = blend(row[tx]);
        }
    };
    const std::uint32_t a = color.a;
    // Constant shifts and a constant packed flag let Blend's branches be settled outside the pixel
    // loop. The box is not clipped here, so the caller must keep it within the target.
    if (packed && layout.alpha == 24)
        rows([&](std::uint32_t d) {
            return Blend(s, d, a, PixelLayout{layout.red, 8, layout.blue, 24}, true);
        });
    else if (packed)
        rows([&](std::uint32_t d) {
            return Blend(s, d, a, PixelLayout{layout.red, 8, layout.blue, -1}, true);
        });
    else
        rows([&](std::uint32_t d) { return Blend(s, d, a, layout, false); });
}

}  // namespace engine
