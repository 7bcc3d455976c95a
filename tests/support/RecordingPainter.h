/*
 * Takes a painter's place and keeps the shapes and texts it is given, so a test can check geometry
 * without pixels. Colours, clears and pictures are dropped. Each kind has a list of its own, so
 * the painting order is known within a kind but not between kinds, and the lists grow until the
 * test empties them.
 */
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/render/Painter.h"

namespace testing_support {

using engine::PaintPoint;

// Records what the drawer paints, in canvas pixels.
class RecordingPainter : public engine::Painter {
public:
    void Clear(const engine::Color&) override {}
    void FillRect(float x, float y, float w, float h, const engine::Color&) override {
        rects.push_back({x, y, w, h});
    }
    void FillPolygon(const std::vector<PaintPoint>& points, const engine::Color&) override {
        polygons.push_back(points);
    }
    void DrawText(const std::string& text, float, float, float, float, float, const engine::Color&,
                  int) override {
        texts.push_back(text);
    }
    void DrawPicture(const std::string&, const engine::RgbaImage&, float, float, float, float) override {}
    // Every text measures as zero wide, so positions worked out from this width don't depend on a
    // font.
    float TextWidth(const std::string&, float) override { return 0.f; }

    struct Rect {
        float x, y, w, h;
    };
    std::vector<Rect> rects;
    std::vector<std::vector<PaintPoint>> polygons;
    std::vector<std::string> texts;

    // The box around every polygon painted.
    struct Box {
        // Starts inside out so that the first point sets all four sides. With no polygons it stays
        // that way, and width() is about -2e9.
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        float width() const { return x1 - x0; }
        float height() const { return y1 - y0; }
    };
    Box Bounds() const {
        Box b;
        for (const auto& poly : polygons)
            for (const PaintPoint& p : poly) {
                // Points (2,5) and (8,1) give x from 2 to 8 and y from 1 to 5, a box of 6 by 4.
                b.x0 = std::min(b.x0, p.x), b.x1 = std::max(b.x1, p.x);
                b.y0 = std::min(b.y0, p.y), b.y1 = std::max(b.y1, p.y);
            }
        return b;
    }
};

}  // namespace testing_support
