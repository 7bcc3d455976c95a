/*
 * Places UI rects, decides what is drawn above what, and checks content against the canvas. Place
 * is the shared arithmetic: screenRect applies it up a live hierarchy, CheckTemplate down a
 * template's nodes. Hit testing and draw order both compare the same draw keys, so the image a tap
 * reaches is the one drawn on top.
 */
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/core/Content.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScrollView.h"

namespace engine {

namespace {

// Half a reference pixel: rounding in content is no layout error.
constexpr float CANVAS_TOLERANCE = 0.5f;

// Draw position of an object: per level from the root, its order and its place among siblings.
using DrawKey = std::vector<std::pair<int, std::size_t>>;

int OrderOf(const GameObject& o) {
    const auto* rect = o.GetComponent<RectTransform>();
    return rect ? rect->order : 0;
}

// Collected from the object up to its root, then reversed so that comparison starts at the root. A
// second child under a first root of order 2 gets {(2, 0), (0, 1)}. A parent's key is a prefix of
// its child's and so sorts first, which draws the child above it.
DrawKey DrawKeyOf(const GameObject& o, const std::vector<GameObject*>& roots) {
    DrawKey key;
    for (const GameObject* at = &o; at; at = at->parent()) {
        const auto& siblings = at->parent() ? at->parent()->children() : roots;
        const auto index =
            static_cast<std::size_t>(std::find(siblings.begin(), siblings.end(), at) - siblings.begin());
        key.emplace_back(OrderOf(*at), index);
    }
    std::reverse(key.begin(), key.end());
    return key;
}

std::string Describe(const UiRect& r) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "[%g, %g]-[%g, %g]", static_cast<double>(r.xMin),
                  static_cast<double>(r.yMin), static_cast<double>(r.xMax), static_cast<double>(r.yMax));
    return buffer;
}

// Lays out the nodes in one pass, reading each parent's rect, path and scroll flags from the
// arrays. This needs every parent to stand before its children in t.nodes.
void CheckTemplate(const Template& t, bool scene, std::vector<ContentError>& errors) {
    const UiRect canvas = RectTransform::Canvas();
    std::vector<UiRect> placed(t.nodes.size(), canvas);
    std::vector<std::string> paths(t.nodes.size());
    // What a scroll view holds may reach past the canvas: it shows only inside the view.
    std::vector<bool> scrolled(t.nodes.size(), false), scrolls(t.nodes.size(), false);
    for (std::size_t n = 0; n < t.nodes.size(); ++n) {
        const Template::Node& node = t.nodes[n];
        for (const Template::ComponentDesc& desc : node.components)
            scrolls[n] = scrolls[n] || desc.type->IsA(ScrollView::TypeName);
        if (node.parent >= 0) {
            const auto up = static_cast<std::size_t>(node.parent);
            // Passed on to all descendants, while the scroll view itself is still checked unless
            // it lies in another one.
            scrolled[n] = scrolled[up] || scrolls[up];
        }
        const UiRect parent = node.parent < 0 ? canvas : placed[static_cast<std::size_t>(node.parent)];
        if (node.parent >= 0) {
            const std::string& up = paths[static_cast<std::size_t>(node.parent)];
            // A template's root has an empty path, so its child is "Panel" and not "/Panel"; in a
            // scene the root's name leads, as in "Root/Panel".
            paths[n] = up.empty() ? node.name : up + "/" + node.name;
        } else {
            paths[n] = scene ? node.name : std::string();
        }
        placed[n] = parent;  // an object without a rect lays its children out in its parent's
        for (const Template::ComponentDesc& desc : node.components) {
            if (!desc.type->IsA(RectTransform::TypeName)) continue;
            // A temporary component takes the described values, and fields the template leaves out
            // keep their defaults. Only Place is called on it, since screenRect would need a game
            // object.
            RectTransform rect;
            for (const auto& [field, value] : desc.fields) field->set(rect, value);
            placed[n] = rect.Place(parent);
            if (!scrolled[n] && !placed[n].Inside(canvas, CANVAS_TOLERANCE))
                errors.push_back({t.file, paths[n], RectTransform::TypeName,
                                  "outside the 1280x720 canvas: " + Describe(placed[n])});
        }
    }
}

}  // namespace

// The tolerance widens the outer rect on each side: with 0.5, an xMin of -0.5 still passes against
// 0 and -0.6 doesn't.
bool UiRect::Inside(const UiRect& outer, float tolerance) const {
    return xMin >= outer.xMin - tolerance && yMin >= outer.yMin - tolerance &&
           xMax <= outer.xMax + tolerance && yMax <= outer.yMax + tolerance;
}

void RectTransform::Reflect(TypeBuilder<RectTransform>& b) {
    b.Field("anchor", &RectTransform::anchor)
        .Field("pivot", &RectTransform::pivot)
        .Field("size", &RectTransform::size)
        .Field("offset", &RectTransform::offset)
        .Field("order", &RectTransform::order);
}

// The anchor point plus the offset is where the pivot lands; the pivot's share of the size then
// leads back to the lower left corner. With the defaults on the canvas, x runs from 0 + 640 + 0 -
// 50 = 590 to 690.
UiRect RectTransform::Place(const UiRect& parent) const {
    const float x = parent.xMin + anchor.x * parent.width() + offset.x - pivot.x * size.x;
    const float y = parent.yMin + anchor.y * parent.height() + offset.y - pivot.y * size.y;
    return {x, y, x + size.x, y + size.y};
}

// Recurses through the nearest ancestor that has a rect; ancestors without one are skipped, as in
// CheckTemplate. Nothing is cached, so a moved parent shows at once.
UiRect RectTransform::screenRect() const {
    for (const GameObject* up = gameObject().parent(); up; up = up->parent())
        if (const auto* rect = up->GetComponent<RectTransform>()) return Place(rect->screenRect());
    return Place(Canvas());
}

GameObject* RectTransform::TopTargetAt(const Runtime& runtime, const Vec3& point) {
    const std::vector<GameObject*> roots = runtime.Roots();
    GameObject* top = nullptr;
    DrawKey topKey;
    for (const auto& owned : runtime.objects()) {
        GameObject& o = *owned;
        if (o.destroyed() || !o.activeInHierarchy()) continue;
        const auto* image = o.GetComponent<Image>();
        const auto* rect = o.GetComponent<RectTransform>();
        // A disabled image, or one with raycastTarget off, lets the tap through to what lies
        // below.
        if (!image || !image->enabled || !image->raycastTarget || !rect) continue;
        if (!rect->screenRect().Contains(point)) continue;
        DrawKey key = DrawKeyOf(o, roots);
        // The greatest key is drawn last and so lies on top; one scan finds it without sorting.
        if (!top || topKey < key) {
            top = &o;
            topKey = std::move(key);
        }
    }
    return top;
}

std::vector<GameObject*> RectTransform::InDrawOrder(const Runtime& runtime) {
    const std::vector<GameObject*> roots = runtime.Roots();
    std::vector<std::pair<DrawKey, GameObject*>> keyed;
    for (const auto& owned : runtime.objects()) {
        GameObject& o = *owned;
        if (o.destroyed() || !o.activeInHierarchy() || !o.GetComponent<RectTransform>()) continue;
        // Keys are built once per object here, because each one walks the ancestors and searches
        // the siblings, too much work to repeat in every comparison.
        keyed.emplace_back(DrawKeyOf(o, roots), &o);
    }
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<GameObject*> out;
    out.reserve(keyed.size());
    for (auto& [key, o] : keyed) out.push_back(o);
    return out;
}

// Templates and scenes go through the same check; the flag only decides whether root names appear
// in the reported paths.
void RectTransform::CheckContent(const Content& content, std::vector<ContentError>& errors) {
    for (const std::string& name : content.TemplateNames())
        CheckTemplate(*content.FindTemplate(name), false, errors);
    for (const std::string& name : content.SceneNames())
        CheckTemplate(*content.FindScene(name), true, errors);
}

}  // namespace engine
