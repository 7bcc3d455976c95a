#include "platform/render/SceneDrawer.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/ads/LocalAdService.h"
#include "platform/animation/Animator.h"
#include "platform/animation/CharacterRig.h"
#include "platform/animation/ParticleBurst.h"
#include "platform/base/Files.h"
#include "platform/core/Content.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/promo/PromoPopup.h"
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
// A world image has no rect; it is this many of its own units (scaled by its object) across.
constexpr float WorldImageWidth = 200.f;
constexpr float WorldImageHeight = 24.f;

constexpr Color DisabledVeil{0.35f, 0.35f, 0.38f, 0.55f};
constexpr Color PressedVeil{0.f, 0.f, 0.f, 0.22f};

Color Tinted(const Color& a, const Color& b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// The colour of a shaped button: dimmed while pressed, greyed while not interactable, by the veils
// a plain button gets, mixed into its tint so that they keep to its shape.
Color ButtonTint(const Color& c, const Button& button) {
    auto over = [&](const Color& top) {
        return Color{c.r + (top.r - c.r) * top.a, c.g + (top.g - c.g) * top.a, c.b + (top.b - c.b) * top.a,
                     c.a};
    };
    if (!button.interactable) return over(DisabledVeil);
    if (button.pressed) return over(PressedVeil);
    return c;
}

bool UnderUi(const GameObject& o) {
    for (const GameObject* at = &o; at; at = at->parent())
        if (at->GetComponent<RectTransform>()) return true;
    return false;
}

// Back to front: the far leg and arm, the body, the shield, the sword arm.
const std::vector<std::string> FigureDrawOrder = {"LegL",   "FootL",  "ArmL",   "HandL", "LegR",
                                                  "FootR",  "Pelvis", "Torso",  "Head",  "Helmet",
                                                  "Shield", "Trail",  "Weapon", "ArmR",  "HandR"};

struct WorldItem {
    int order;
    std::size_t index;
    const GameObject* object;
};

}  // namespace

void SceneDrawer::Draw(const Runtime& runtime, const GameObject* editing, const std::string& editText) {
    DrawWorld(runtime);
    DrawUi(runtime, editing, editText);
    DrawAds(runtime);
    _painter.Flush();
}

const RgbaImage* SceneDrawer::Picture(const std::string& path) {
    if (path != _picturePath) {
        _picturePath = path;
        _picture = {};
        std::string error;
        // The file was checked and re-encoded when it was stored; the caps hold here too.
        _pictureLoaded = ImageCodec::Decode(ReadTextFile(path), ImageLimits{}, _picture, error);
    }
    return _pictureLoaded ? &_picture : nullptr;
}

void SceneDrawer::DrawAds(const Runtime& runtime) {
    const auto* ads = dynamic_cast<const LocalAdService*>(&runtime.Ads());
    if (!ads) return;
    const Color ink{0.95f, 0.95f, 0.97f, 1.f};
    if (ads->bannerVisible()) {
        _painter.FillRect(320.f, Canvas::Height - 56.f, 640.f, 56.f, {0.12f, 0.14f, 0.2f, 0.92f});
        _painter.DrawText("Advertisement", 320.f, Canvas::Height - 56.f, 640.f, 56.f, 22.f, ink, 1);
    }
    if (!ads->playing()) return;
    // A placeholder for the video: the whole screen, a countdown and a skip control.
    _painter.FillRect(0.f, 0.f, Canvas::Width, Canvas::Height, {0.05f, 0.06f, 0.09f, 1.f});
    _painter.FillPolygon(CirclePoints(640.f, 330.f, 90.f), {0.22f, 0.5f, 0.85f, 1.f});
    _painter.FillPolygon({{610.f, 280.f}, {690.f, 330.f}, {610.f, 380.f}}, ink);
    const int seconds = static_cast<int>(std::ceil(ads->videoRemaining()));
    // The placement id is the service's word, not the player's.
    _painter.DrawText("Advertisement", 0.f, 470.f, Canvas::Width, 60.f, 34.f, ink, 1);
    _painter.DrawText("Your reward in " + std::to_string(seconds) + " s", 0.f, 530.f, Canvas::Width, 50.f,
                      26.f, {0.7f, 0.74f, 0.8f, 1.f}, 1);
    const float top = Canvas::Height - AdSkipY - AdSkipH;
    _painter.FillRect(AdSkipX, top, AdSkipW, AdSkipH, {0.3f, 0.32f, 0.38f, 1.f});
    _painter.DrawText("Skip", AdSkipX, top, AdSkipW, AdSkipH, 26.f, ink, 1);
}

void SceneDrawer::DrawSprite(const Sprite& sprite, float x, float y, float scale, float degrees, bool flipX,
                             const Color& tint, float stretchY) {
    const float c = std::cos(degrees * DegToRad), s = std::sin(degrees * DegToRad);
    const float px = sprite.pivot.x * sprite.width, py = sprite.pivot.y * sprite.height;
    // Sprite units (y up, from the box's bottom left) to canvas pixels (y down).
    auto place = [&](float sx, float sy) {
        float lx = (sx - px) * scale, ly = (sy - py) * scale * stretchY;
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
                for (const auto& p : CirclePoints(shape.center.x, shape.center.y, shape.radius, scale))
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
        const auto* image = o.GetComponent<Image>();
        const auto* burst = o.GetComponent<ParticleBurst>();
        if (!(sprite && sprite->enabled) && !(rig && rig->enabled) && !(image && image->enabled) &&
            !(burst && burst->enabled))
            continue;
        if (UnderUi(o)) continue;
        items.push_back({sprite ? sprite->order : 0, index, &o});
    }
    const Camera fallback;
    View view;
    view.pixelsPerUnit = camera ? camera->pixelsPerUnit : fallback.pixelsPerUnit;
    view.centre = camera ? camera->ViewCentre() : Vec3{0.f, fallback.heightOffset, 0.f};
    _painter.Clear(camera ? camera->background : fallback.background);
    std::stable_sort(items.begin(), items.end(),
                     [](const WorldItem& a, const WorldItem& b) { return a.order < b.order; });
    const SpriteLibrary& library = runtime.content().sprites();
    for (const WorldItem& item : items) {
        const GameObject& o = *item.object;
        const Vec3 p = o.position();
        const Vec3 scale = o.lossyScale();
        if (const auto* sr = o.GetComponent<SpriteRenderer>(); sr && sr->enabled) {
            if (const Sprite* sprite = library.Find(sr->sprite)) {
                const PaintPoint at = view.ToCanvas(p.x, p.y, sr->parallax);
                // A turn about the vertical axis (a spinning coin) narrows the sprite.
                const Vec3 euler = o.eulerAngles();
                const float across = scale.x * std::cos(euler.y * DegToRad);
                const float wide = std::max(std::abs(across), 1e-3f);
                DrawSprite(*sprite, at.x, at.y, view.pixelsPerUnit * wide, euler.z, across < 0.f, sr->color,
                           std::abs(scale.y) / wide);
            }
        } else if (const auto* rig = o.GetComponent<CharacterRig>(); rig && rig->enabled) {
            DrawFigure(runtime, *rig, view);
        } else if (const auto* burst = o.GetComponent<ParticleBurst>(); burst && burst->enabled) {
            DrawBurst(*burst, view);
        } else if (const auto* image = o.GetComponent<Image>(); image && image->enabled) {
            // A bar above a figure: an image in the world, WorldImageSize of its own units wide.
            const float w = WorldImageWidth * std::abs(scale.x) * view.pixelsPerUnit;
            const float h = WorldImageHeight * std::abs(scale.y) * view.pixelsPerUnit;
            const PaintPoint at = view.ToCanvas(p.x, p.y, 1.f);
            const float fill = std::clamp(image->fillAmount, 0.f, 1.f);
            _painter.FillRect(at.x - w / 2.f, at.y - h / 2.f, w * fill, h, image->color);
        }
    }
}

void SceneDrawer::DrawFigure(const Runtime& runtime, const CharacterRig& rig, const View& view) {
    // The figure's body parts are objects named after the rig's slots, nested as the body is
    // (the hand under the arm, the sword under the hand). A clip's pose turns a part about its own
    // position and carries its children along; the figure's scale mirrors it when it faces left.
    const AnimationController::Clip* clip = nullptr;
    float clipTime = 0.f;
    if (const Animator* animator = rig.animator.get())
        if (const AnimationController* controller = animator->controllerData()) {
            clip = controller->FindClip(animator->currentClip);
            clipTime = animator->stateTime(0);
        }
    auto pose = [&](const std::string& part) {
        return clip ? clip->PoseOf(part, clipTime) : AnimationController::PoseKey{};
    };
    const GameObject& root = rig.gameObject();
    const Vec3 scale = root.lossyScale();
    const bool flipX = scale.x < 0.f;
    const float unit = std::abs(scale.y);
    struct Part {
        const GameObject* object;
        float x, y, angle;  // figure space, facing right, from the root
    };
    std::vector<Part> parts;
    const AnimationController::PoseKey rootPose = pose("Root");
    std::vector<Part> stack{{&root, rootPose.dx, rootPose.dy, rootPose.angle}};
    while (!stack.empty()) {
        const Part at = stack.back();
        stack.pop_back();
        parts.push_back(at);
        const auto& children = at.object->children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            const GameObject* child = *it;
            if (!child->activeSelf() || child->GetComponent<CharacterRig>()) continue;
            const Vec3 local = child->localPosition();
            const float rad = at.angle * DegToRad;
            const AnimationController::PoseKey own = pose(child->name());
            stack.push_back({child, at.x + local.x * std::cos(rad) - local.y * std::sin(rad) + own.dx,
                             at.y + local.x * std::sin(rad) + local.y * std::cos(rad) + own.dy,
                             at.angle + own.angle});
        }
    }
    const SpriteLibrary& library = runtime.content().sprites();
    const Color white{1.f, 1.f, 1.f, 1.f};
    const Vec3 origin = root.position();
    for (const std::string& slot : FigureDrawOrder) {
        const auto& sprites = rig.SpritesOn(slot);
        if (sprites.empty()) continue;
        // A swing's trail shows only while a clip sweeps it.
        if (slot == CharacterRig::SLOT_TRAIL && !(clip && clip->HasPose(slot))) continue;
        auto part =
            std::find_if(parts.begin(), parts.end(), [&](const Part& p) { return p.object->name() == slot; });
        if (part == parts.end()) continue;
        const float wx = origin.x + (flipX ? -part->x : part->x) * unit;
        const float wy = origin.y + part->y * unit;
        const PaintPoint at = view.ToCanvas(wx, wy);
        const float degrees = flipX ? -part->angle : part->angle;
        for (const std::string& name : sprites)
            if (const Sprite* sprite = library.Find(name))
                DrawSprite(*sprite, at.x, at.y, view.pixelsPerUnit * unit, degrees, flipX, white);
    }
}

void SceneDrawer::DrawBurst(const ParticleBurst& burst, const View& view) {
    // The particles fly out evenly around the burst's object, fall under gravity and fade out.
    const float t = burst.age;
    const float life = burst.lifetime > 0.f ? std::clamp(1.f - t / burst.lifetime, 0.f, 1.f) : 0.f;
    if (life <= 0.f || burst.count <= 0) return;
    const Vec3 p = burst.gameObject().position();
    Color color = burst.color;
    color.a *= life;
    const float size = std::max(3.f, 0.16f * view.pixelsPerUnit * (0.5f + 0.5f * life));
    for (int i = 0; i < burst.count; ++i) {
        // Upwards first, so a fountain of coins reads as one.
        const float a = (90.f + 360.f * static_cast<float>(i) / static_cast<float>(burst.count)) * DegToRad;
        const float x = p.x + std::cos(a) * burst.speed * t;
        const float y = p.y + std::sin(a) * burst.speed * t - 0.5f * burst.gravity * t * t;
        const PaintPoint at = view.ToCanvas(x, y);
        _painter.FillRect(at.x - size / 2.f, at.y - size / 2.f, size, size, color);
    }
}

void SceneDrawer::DrawUi(const Runtime& runtime, const GameObject* editing, const std::string& editText) {
    const SpriteLibrary& library = runtime.content().sprites();
    for (const GameObject* o : RectTransform::InDrawOrder(runtime)) {
        const UiRect r = o->GetComponent<RectTransform>()->screenRect();
        const float x = r.xMin, y = Canvas::Height - r.yMax, w = r.width(), h = r.height();
        const auto* button = o->GetComponent<Button>();
        bool shaped = false;
        if (const auto* image = o->GetComponent<Image>(); image && image->enabled) {
            const float fill = std::clamp(image->fillAmount, 0.f, 1.f);
            if (const Sprite* sprite = image->sprite.empty() ? nullptr : library.Find(image->sprite)) {
                const float scale = std::min(w / sprite->width, h / sprite->height);
                // A button drawn as a shape shows its state in the shape's own colours.
                shaped = button && button->enabled;
                const Color tint = shaped ? ButtonTint(image->color, *button) : image->color;
                DrawSprite(*sprite, x + w * sprite->pivot.x, y + h - h * sprite->pivot.y, scale, 0.f, false,
                           tint);
            } else if (fill > 0.f) {
                _painter.FillRect(x, y, w * fill, h, image->color);
            }
        }
        // A promotion popup's first control shows the stored promotion picture.
        if (const GameObject* up = o->parent(); up && !up->children().empty() && up->children().front() == o)
            if (const auto* popup = up->GetComponent<PromoPopup>(); popup && !popup->imageFile.empty()) {
                const std::string path = runtime.Setting("dataDir") + "/" + popup->imageFile;
                if (const RgbaImage* picture = Picture(path))
                    _painter.DrawPicture(path, *picture, x, y, w, h);
            }
        if (button && button->enabled && !shaped) {
            if (!button->interactable)
                _painter.FillRect(x, y, w, h, DisabledVeil);
            else if (button->pressed)
                _painter.FillRect(x, y, w, h, PressedVeil);
        }
        if (const auto* toggle = o->GetComponent<Toggle>(); toggle && toggle->enabled) {
            const float box = std::min(h, 28.f);
            const float bx = x + 4.f, by = y + (h - box) / 2.f;
            _painter.FillRect(bx, by, box, box, {0.96f, 0.96f, 0.96f, 1.f});
            if (toggle->isOn)
                _painter.FillRect(bx + 5.f, by + 5.f, box - 10.f, box - 10.f, {0.18f, 0.62f, 0.32f, 1.f});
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
