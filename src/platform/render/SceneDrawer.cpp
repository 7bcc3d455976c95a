#include "platform/render/SceneDrawer.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/animation/Animator.h"
#include "platform/animation/CharacterRig.h"
#include "platform/core/Content.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/render/Camera.h"
#include "platform/render/Canvas.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/sprites/Sprite.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

namespace engine {

namespace {

constexpr float DegToRad = 3.14159265f / 180.f;

Color Tinted(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

bool UnderUi(const GameObject& o) {
    for (const GameObject* at = &o; at; at = at->parent())
        if (at->GetComponent<RectTransform>()) return true;
    return false;
}

// Where each body part's pivot sits on a standing figure, in world units from its feet, facing
// right, and the part it hangs from (a turned arm carries its hand and the sword). Listed back to
// front for a figure seen from its left side; parents come before their children.
struct Joint {
    const char* slot;
    const char* parent;
    float x, y;
};
constexpr Joint FigureJoints[] = {
    {"Pelvis", "", 0.f, 0.78f},          {"Torso", "Pelvis", 0.f, 1.08f},    {"ArmL", "Torso", 0.10f, 1.30f},
    {"HandL", "ArmL", 0.16f, 0.92f},     {"Shield", "HandL", 0.22f, 1.00f}, {"LegL", "Pelvis", 0.07f, 0.72f},
    {"FootL", "LegL", 0.12f, 0.06f},     {"LegR", "Pelvis", -0.07f, 0.72f}, {"FootR", "LegR", -0.02f, 0.06f},
    {"Head", "Torso", 0.f, 1.62f},       {"Helmet", "Head", 0.f, 1.66f},    {"ArmR", "Torso", -0.10f, 1.30f},
    {"HandR", "ArmR", -0.14f, 0.92f},    {"Trail", "HandR", -0.14f, 0.95f}, {"Weapon", "HandR", -0.14f, 0.92f},
};
constexpr std::size_t JointCount = sizeof(FigureJoints) / sizeof(FigureJoints[0]);
// Drawn back to front: the far limbs, the body, the near arm with the sword, the shield.
constexpr const char* FigureDrawOrder[] = {"ArmL", "HandL", "LegL",  "FootL",  "Pelvis", "Torso",  "LegR",  "FootR",
                                           "Head", "Helmet", "Trail", "Weapon", "ArmR",  "HandR", "Shield"};

struct WorldItem {
    int order;
    std::size_t index;
    const GameObject* object;
};

}  // namespace

void SceneDrawer::Draw(const Runtime& runtime, const GameObject* editing, const std::string& editText) {
    DrawWorld(runtime);
    DrawUi(runtime, editing, editText);
}

void SceneDrawer::DrawSprite(const Sprite& sprite, float x, float y, float scale, float degrees, bool flipX,
                             const Color& tint) {
    const float c = std::cos(degrees * DegToRad), s = std::sin(degrees * DegToRad);
    const float px = sprite.pivot.x * sprite.width, py = sprite.pivot.y * sprite.height;
    // Sprite units (y up, from the box's bottom left) to canvas pixels (y down).
    auto place = [&](float sx, float sy) {
        float lx = (sx - px) * scale, ly = (sy - py) * scale;
        if (flipX) lx = -lx;
        return PaintPoint{x + lx * c - ly * s, y - (lx * s + ly * c)};
    };
    for (const SpriteShape& shape : sprite.shapes) {
        const Color fill = Tinted(shape.fill, tint);
        std::vector<PaintPoint> points;
        switch (shape.kind) {
            case SpriteShape::Kind::Polygon:
                for (const auto& p : shape.points) points.push_back(place(p.x, p.y));
                break;
            case SpriteShape::Kind::Circle:
                for (const auto& p : CirclePoints(shape.center.x, shape.center.y, shape.radius))
                    points.push_back(place(p.x, p.y));
                break;
            case SpriteShape::Kind::Rect:
                points = {place(shape.min.x, shape.min.y), place(shape.max.x, shape.min.y),
                          place(shape.max.x, shape.max.y), place(shape.min.x, shape.max.y)};
                break;
        }
        _painter.FillPolygon(points, fill);
    }
}

void SceneDrawer::DrawWorld(const Runtime& runtime) {
    const Camera* camera = nullptr;
    std::vector<WorldItem> items;
    std::size_t index = 0;
    for (const auto& owned : runtime.objects()) {
        const GameObject& o = *owned;
        ++index;
        if (o.destroyed() || !o.activeInHierarchy()) continue;
        if (!camera)
            if (const auto* cam = o.GetComponent<Camera>(); cam && cam->enabled) camera = cam;
        const auto* sprite = o.GetComponent<SpriteRenderer>();
        const auto* rig = o.GetComponent<CharacterRig>();
        if (!(sprite && sprite->enabled) && !(rig && rig->enabled)) continue;
        if (UnderUi(o)) continue;
        items.push_back({sprite ? sprite->order : 0, index, &o});
    }
    const Camera fallback;
    const float ppu = camera ? camera->pixelsPerUnit : fallback.pixelsPerUnit;
    const Vec3 view = camera ? camera->ViewCentre() : Vec3{0.f, fallback.heightOffset, 0.f};
    _painter.Clear(camera ? camera->background : fallback.background);
    std::stable_sort(items.begin(), items.end(),
                     [](const WorldItem& a, const WorldItem& b) { return a.order < b.order; });
    const SpriteLibrary& library = runtime.content().sprites();
    for (const WorldItem& item : items) {
        const GameObject& o = *item.object;
        const Vec3 p = o.position();
        const Vec3 scale = o.lossyScale();
        if (const auto* sr = o.GetComponent<SpriteRenderer>(); sr && sr->enabled) {
            const Sprite* sprite = library.Find(sr->sprite);
            if (!sprite) continue;
            const float x = Canvas::Width / 2.f + (p.x - view.x * sr->parallax) * ppu;
            const float y = Canvas::Height / 2.f - (p.y - view.y * sr->parallax) * ppu;
            DrawSprite(*sprite, x, y, ppu * std::abs(scale.x), o.eulerAngles().z, scale.x < 0.f, sr->color);
            continue;
        }
        const auto* rig = o.GetComponent<CharacterRig>();
        const float x = Canvas::Width / 2.f + (p.x - view.x) * ppu;
        const float y = Canvas::Height / 2.f - (p.y - view.y) * ppu;
        DrawFigure(runtime, *rig, x, y, ppu * std::abs(scale.y), scale.x < 0.f);
    }
}

void SceneDrawer::DrawFigure(const Runtime& runtime, const CharacterRig& rig, float x, float y, float scale,
                             bool flipX) {
    const SpriteLibrary& library = runtime.content().sprites();
    const AnimationController::Clip* clip = nullptr;
    float clipTime = 0.f;
    if (const Animator* animator = rig.animator.get())
        if (const AnimationController* controller = animator->controllerData()) {
            clip = controller->FindClip(animator->currentClip);
            clipTime = animator->stateTime(0);
        }
    auto pose = [&](const char* part) { return clip ? clip->PoseOf(part, clipTime) : AnimationController::PoseKey{}; };
    // Forward kinematics over the joint table: each part turns about its own pivot and carries
    // its children along.
    struct Placed {
        float x, y, angle;
    };
    Placed placed[JointCount];
    const AnimationController::PoseKey root = pose("Root");
    for (std::size_t i = 0; i < JointCount; ++i) {
        const Joint& j = FigureJoints[i];
        const AnimationController::PoseKey own = pose(j.slot);
        float px = j.x + root.dx, py = j.y + root.dy, angle = root.angle;
        for (std::size_t p = 0; p < i; ++p) {
            if (std::string_view(FigureJoints[p].slot) != j.parent) continue;
            const float rad = placed[p].angle * DegToRad;
            const float ox = j.x - FigureJoints[p].x, oy = j.y - FigureJoints[p].y;
            px = placed[p].x + ox * std::cos(rad) - oy * std::sin(rad);
            py = placed[p].y + ox * std::sin(rad) + oy * std::cos(rad);
            angle = placed[p].angle;
        }
        placed[i] = {px + own.dx, py + own.dy, angle + own.angle};
    }
    const Color white{1.f, 1.f, 1.f, 1.f};
    for (const char* slot : FigureDrawOrder) {
        std::size_t i = 0;
        while (i < JointCount && std::string_view(FigureJoints[i].slot) != slot) ++i;
        if (i == JointCount) continue;
        const float jx = x + (flipX ? -placed[i].x : placed[i].x) * scale;
        const float jy = y - placed[i].y * scale;
        const float degrees = flipX ? -placed[i].angle : placed[i].angle;
        for (const std::string& name : rig.SpritesOn(slot))
            if (const Sprite* sprite = library.Find(name)) DrawSprite(*sprite, jx, jy, scale, degrees, flipX, white);
    }
}

void SceneDrawer::DrawUi(const Runtime& runtime, const GameObject* editing, const std::string& editText) {
    const SpriteLibrary& library = runtime.content().sprites();
    for (const GameObject* o : RectTransform::InDrawOrder(runtime)) {
        const UiRect r = o->GetComponent<RectTransform>()->screenRect();
        const float x = r.xMin, y = Canvas::Height - r.yMax, w = r.width(), h = r.height();
        if (const auto* image = o->GetComponent<Image>(); image && image->enabled) {
            const float fill = std::clamp(image->fillAmount, 0.f, 1.f);
            if (const Sprite* sprite = image->sprite.empty() ? nullptr : library.Find(image->sprite)) {
                const float scale = std::min(w / sprite->width, h / sprite->height);
                DrawSprite(*sprite, x + w * sprite->pivot.x, y + h - h * sprite->pivot.y, scale, 0.f, false,
                           image->color);
            } else if (fill > 0.f) {
                _painter.FillRect(x, y, w * fill, h, image->color);
            }
        }
        if (const auto* button = o->GetComponent<Button>(); button && button->enabled) {
            if (!button->interactable)
                _painter.FillRect(x, y, w, h, {0.35f, 0.35f, 0.38f, 0.55f});
            else if (button->pressed)
                _painter.FillRect(x, y, w, h, {0.f, 0.f, 0.f, 0.22f});
        }
        if (const auto* toggle = o->GetComponent<Toggle>(); toggle && toggle->enabled) {
            const float box = std::min(h, 28.f);
            const float bx = x + 4.f, by = y + (h - box) / 2.f;
            _painter.FillRect(bx, by, box, box, {0.96f, 0.96f, 0.96f, 1.f});
            if (toggle->isOn) _painter.FillRect(bx + 5.f, by + 5.f, box - 10.f, box - 10.f, {0.18f, 0.62f, 0.32f, 1.f});
        }
        if (const auto* text = o->GetComponent<Text>(); text && text->enabled)
            _painter.DrawText(text->text, x, y, w, h, text->fontSize, text->color, 1);
        if (const auto* field = o->GetComponent<InputField>(); field && field->enabled) {
            const bool typing = o == editing;
            const std::string& shown = typing ? editText : field->text;
            const float size = std::max(12.f, h * 0.5f);
            const Color ink{0.12f, 0.12f, 0.16f, 1.f};
            _painter.DrawText(shown, x + 10.f, y, w - 20.f, h, size, ink, 0);
            if (typing) {
                const float caret = x + 10.f + _painter.TextWidth(shown, size) + 2.f;
                _painter.FillRect(caret, y + h * 0.2f, 2.f, h * 0.6f, ink);
            }
        }
    }
}

}  // namespace engine
