#pragma once

#include <string>
#include <vector>

#include "platform/base/Math.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace engine {

class Content;
class GameObject;
class Runtime;
struct ContentError;

// A rectangle on the UI canvas, in reference pixels; x to the right, y up, origin bottom left.
struct UiRect {
    float xMin = 0.f, yMin = 0.f, xMax = 0.f, yMax = 0.f;

    float width() const { return xMax - xMin; }
    float height() const { return yMax - yMin; }
    Vec3 center() const { return {(xMin + xMax) / 2.f, (yMin + yMax) / 2.f}; }
    bool Contains(const Vec3& p) const { return p.x >= xMin && p.x <= xMax && p.y >= yMin && p.y <= yMax; }
    bool Inside(const UiRect& outer, float tolerance) const;
};

// The screen rect of a UI object: its anchor point in the parent's rect (0..1 each way, the
// canvas for an object without a parent rect), the pivot of its own rect (0..1), its size and an
// offset of the pivot from the anchor point, in pixels of the 1280x720 landscape reference canvas
// that the front end scales to the window. Siblings draw in ascending order, ties in hierarchy
// order, and a child draws above its parent.
class RectTransform : public Component {
public:
    static constexpr const char* TypeName = "RectTransform";
    static void Reflect(TypeBuilder<RectTransform>& b);

    static constexpr float CANVAS_WIDTH = 1280.f;
    static constexpr float CANVAS_HEIGHT = 720.f;
    static UiRect Canvas() { return {0.f, 0.f, CANVAS_WIDTH, CANVAS_HEIGHT}; }

    // This rect placed in a parent rect.
    UiRect Place(const UiRect& parent) const;
    // Through the rects of the ancestors up to the canvas.
    UiRect screenRect() const;

    // The active object whose enabled image is drawn topmost at a canvas point: the one a tap
    // there reaches. Null when no image is hit.
    static GameObject* TopTargetAt(const Runtime& runtime, const Vec3& point);
    // Every active UI object (one with a rect) in the order it is drawn, back to front.
    static std::vector<GameObject*> InDrawOrder(const Runtime& runtime);

    // Every UI object of the content whose rect leaves the canvas, as content errors.
    static void CheckContent(const Content& content, std::vector<ContentError>& errors);

    Vec3 anchor{0.5f, 0.5f};
    Vec3 pivot{0.5f, 0.5f};
    Vec3 size{100.f, 100.f};
    Vec3 offset;
    int order = 0;
};

}  // namespace engine
