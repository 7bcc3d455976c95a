#include "platform/render/SpanFill.h"

#include <algorithm>
#include <cmath>

namespace engine {

ColorBytes ToBytes(const Color& c) {
    auto byte = [](float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); };
    return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

namespace {

// Straight-alpha "over": the result's colour is the coverage-weighted mean of both colours.
void Over(std::uint8_t* p, const ColorBytes& s) {
    const int da = p[3];
    if (s.a == 255 || da == 0) {
        p[0] = s.r, p[1] = s.g, p[2] = s.b, p[3] = s.a;
        return;
    }
    const int sa = s.a;
    const int keep = da * (255 - sa);  // the destination's weight, in 255ths squared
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

void FillConvexSpans(RgbaImage& image, const PaintPoint* points, int count, const Color& color) {
    if (count < 3 || image.width <= 0 || image.height <= 0) return;
    const ColorBytes c = ToBytes(color);
    if (c.a == 0) return;
    float top = points[0].y, bottom = points[0].y;
    for (int i = 1; i < count; ++i) top = std::min(top, points[i].y), bottom = std::max(bottom, points[i].y);
    // Rows whose centre lies in [top, bottom).
    const int y0 = std::max(0, static_cast<int>(std::ceil(top - 0.5f)));
    const int y1 = std::min(image.height, static_cast<int>(std::ceil(bottom - 0.5f)));
    for (int y = y0; y < y1; ++y) {
        const float cy = static_cast<float>(y) + 0.5f;
        float left = 1e30f, right = -1e30f;
        for (int i = 0; i < count; ++i) {
            const PaintPoint& a = points[i];
            const PaintPoint& b = points[i + 1 == count ? 0 : i + 1];
            if ((a.y <= cy) == (b.y <= cy)) continue;  // the edge does not cross this row
            const float x = a.x + (cy - a.y) * (b.x - a.x) / (b.y - a.y);
            left = std::min(left, x), right = std::max(right, x);
        }
        if (left >= right) continue;
        const int x0 = std::max(0, static_cast<int>(std::ceil(left - 0.5f)));
        const int x1 = std::min(image.width, static_cast<int>(std::ceil(right - 0.5f)));
        std::uint8_t* p = image.pixels.data() + (static_cast<std::size_t>(y) * image.width + x0) * 4;
        for (int x = x0; x < x1; ++x, p += 4) Over(p, c);
    }
}

}  // namespace engine
