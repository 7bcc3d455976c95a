#pragma once

#include <string>
#include <vector>

#include "platform/base/Math.h"
#include "platform/images/ImageCodec.h"

namespace engine {

struct PaintPoint {
    float x = 0.f;
    float y = 0.f;
};

// What the scene and UI drawing needs from a back end, in canvas pixels (origin top left, y down).
// The SDL back end draws into a window or an offscreen surface; tests can record the calls.
class Painter {
public:
    virtual ~Painter() = default;
    virtual void Clear(const Color& color) = 0;
    virtual void FillRect(float x, float y, float w, float h, const Color& color) = 0;
    // A convex or concave simple polygon, filled as a triangle fan from its first point.
    virtual void FillPolygon(const std::vector<PaintPoint>& points, const Color& color) = 0;
    // One or more lines of UTF-8 text; '\n' breaks lines. align: 0 left, 1 centre, 2 right, inside
    // the box [x, x+w]; the block is centred vertically in [y, y+h].
    virtual void DrawText(const std::string& text, float x, float y, float w, float h, float size,
                          const Color& color, int align) = 0;
    // A picture stretched over the box; `key` names it, so a back end can keep it uploaded.
    virtual void DrawPicture(const std::string& key, const RgbaImage& image, float x, float y, float w,
                             float h) = 0;
    // Everything asked for so far reaches the target (a back end may batch shapes until then).
    virtual void Flush() {}
    // From now on nothing is drawn outside this box (within the canvas, which is never drawn
    // outside of); ClearClip lifts it again.
    virtual void SetClip(float /*x*/, float /*y*/, float /*w*/, float /*h*/) {}
    virtual void ClearClip() {}
    // Whether the back end keeps pictures between frames, so drawings worth caching can be drawn
    // once into a picture and then copied; one that keeps none gets every shape every frame.
    virtual bool KeepsPictures() const { return false; }
    // Draws the picture kept under `key` over the box; false when none is kept (never given, or
    // dropped to stay within the back end's memory).
    virtual bool DrawKept(const std::string& /*key*/, float /*x*/, float /*y*/, float /*w*/, float /*h*/) {
        return false;
    }
    // Target pixels per canvas pixel, so cached pictures are made at the size they are shown.
    virtual float PixelScale() const { return 1.f; }
    // Pixels of text at that size, for layout (carets, wrapping).
    virtual float TextWidth(const std::string& text, float size) = 0;
};

// A filled circle as a polygon with enough segments to look round at that radius, drawn at
// pixelsPerUnit canvas pixels per unit of its coordinates.
std::vector<PaintPoint> CirclePoints(float cx, float cy, float radius, float pixelsPerUnit = 1.f);
// The segments of such a circle: more for larger circles, within bounds that keep small ones
// round and large ones cheap.
inline constexpr int MaxCircleSegments = 64;
int CircleSegments(float radius, float pixelsPerUnit);

}  // namespace engine
