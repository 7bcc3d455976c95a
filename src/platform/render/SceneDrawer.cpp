#include "platform/render/SceneDrawer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_map>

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
#include "platform/render/SpanFill.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/sprites/Sprite.h"
#include "platform/sprites/SpriteLibrary.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollView.h"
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
    const SpriteRenderer* sprite;
    const CharacterRig* rig;
    const ParticleBurst* burst;
    const Image* image;
};

// Figure poses are cached at this many steps a second of clip time.
constexpr float PoseSteps = 30.f;

// The pose's step of clip time, so figures at nearly the same moment share one picture.
int PoseStep(const AnimationController::Clip* clip, const Animator* animator) {
    if (!clip) return 0;
    float t = std::max(animator->stateTime(0), 0.f);
    t = clip->loop && clip->length > 0.f ? std::fmod(t, clip->length) : std::min(t, clip->length);
    return static_cast<int>(t * PoseSteps);
}

// Larger pictures are not worth keeping (and a sprite scaled far up would be a huge one).
constexpr int MaxCachedPixels = 1 << 21;

template <typename T>
void AppendBytes(std::string& key, const T& value) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    key.append(bytes, sizeof(T));
}

}  // namespace

struct SceneDrawer::Caches {
    // Where the world's objects and the view were when the camera's hold began.
    // By object id, not address: an object made during the hold may reuse a gone one's memory.
    std::unordered_map<std::uint64_t, Vec3> held;
    Vec3 heldCentre;
    bool holding = false;
    // Recorded shapes: their points in canvas pixels.
    struct Shape {
        int first = 0;
        int count = 0;
        Color color;
    };
    std::vector<PaintPoint> points;
    std::vector<Shape> shapes;
    std::vector<PaintPoint> polygon;  // one shape as the painter takes it
    // Circle outlines of radius 1 by segment count, computed once.
    std::array<std::vector<PaintPoint>, MaxCircleSegments + 1> circles;
    const std::vector<PaintPoint>& UnitCircle(int segments) {
        auto& c = circles[static_cast<std::size_t>(segments)];
        if (c.empty())
            for (int i = 0; i < segments; ++i) {
                const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(segments);
                c.push_back({std::cos(a), std::sin(a)});
            }
        return c;
    }

    // Where a cached picture lies, in target pixels from its anchor, by key; also the keys seen
    // once, so a drawing is cached only when it comes again.
    struct Box {
        int x = 0, y = 0, w = 0, h = 0;
        bool made = false;
    };
    std::string key;
    std::unordered_map<std::string, Box> boxes;
    RgbaImage image;
    CacheCounters counters;

    // A figure as resolved once per appearance: its parts in walk order and, per drawn slot, the
    // parts it may sit on and its sprites.
    struct Look {
        std::uint64_t objectId = 0;
        int version = -1;
        std::size_t childCount = 0;
        struct Node {
            const GameObject* object;
            int parent;
            ObjectRef ref;  // empty once the part is gone, so a stale pointer is never followed
        };
        std::vector<Node> nodes;
        struct Layer {
            const char* slot;
            std::vector<int> nodes;
            std::vector<const Sprite*> sprites;
        };
        std::vector<Layer> layers;
        int appearance = 0;
        const AnimationController* controller = nullptr;
        std::string clipName;
        const AnimationController::Clip* clip = nullptr;
        std::uint64_t lastFrame = 0;
    };
    std::unordered_map<const CharacterRig*, Look> looks;
    std::unordered_map<std::string, int> appearances;
    std::vector<char> visible;
    struct Placed {
        float x, y, angle;
    };
    std::vector<Placed> placed;
    std::uint64_t frame = 0;

    // What each object has to draw, found once rather than by casts every frame; checked against
    // the object's id, parent and number of components.
    struct Kinds {
        std::uint64_t id = 0;
        const GameObject* parent = nullptr;
        std::size_t components = 0;
        const Camera* camera = nullptr;
        const SpriteRenderer* sprite = nullptr;
        const CharacterRig* rig = nullptr;
        const Image* image = nullptr;
        const ParticleBurst* burst = nullptr;
        bool underUi = false;
    };
    std::unordered_map<const GameObject*, Kinds> kinds;
    const Kinds& KindsOf(const GameObject& o) {
        Kinds& k = kinds[&o];
        if (k.id == o.id() && k.parent == o.parent() && k.components == o.components().size()) return k;
        k = {o.id(),
             o.parent(),
             o.components().size(),
             o.GetComponent<Camera>(),
             o.GetComponent<SpriteRenderer>(),
             o.GetComponent<CharacterRig>(),
             o.GetComponent<Image>(),
             o.GetComponent<ParticleBurst>(),
             UnderUi(o)};
        return k;
    }
    std::vector<WorldItem> items;

    // The world's drawable objects into items, in scene order; the first enabled camera, if any.
    const Camera* CollectWorldItems(const Runtime& runtime);
    // The view through camera (the default one without), held where it was while the camera holds.
    View ViewThrough(const Camera* camera);

    // The figure's look, its parts and sprites found again only when what it shows changed.
    Look& LookOf(const CharacterRig& rig, const SpriteLibrary& library);
    void FindParts(Look& look, const CharacterRig& rig, const SpriteLibrary& library);
    // The clip the figure's animator plays, looked up again when it changed.
    static void FollowClip(Look& look, const Animator* animator);
    // A part shows when it and every part above it is active.
    void MarkVisible(const Look& look);
    // The kept picture's key for the figure in this pose at this size.
    void FigureKey(const Look& look, int step, bool flipX, float unit, float pixelsPerUnit, float pixelScale);
    // Where each visible part sits and how it turns, relative to the figure's origin.
    void PlaceParts(const Look& look, float clipTime);
};

SceneDrawer::SceneDrawer(Painter& painter) : _painter(painter), _caches(std::make_unique<Caches>()) {}

SceneDrawer::~SceneDrawer() = default;

const SceneDrawer::CacheCounters& SceneDrawer::cacheCounters() const {
    return _caches->counters;
}

void SceneDrawer::Draw(const Runtime& runtime, const GameObject* editing, const std::string& editText) {
    Caches& c = *_caches;
    ++c.frame;
    // Figures gone for a few seconds are forgotten; so are keys when too many pile up (a sprite
    // whose scale changes every frame).
    if (c.frame % 256 == 0)
        std::erase_if(c.looks, [&](const auto& entry) { return entry.second.lastFrame + 240 < c.frame; });
    if (c.boxes.size() > 8192) c.boxes.clear();
    // Objects come and go; what they draw is found again now and then.
    if (c.frame % 256 == 0) c.kinds.clear();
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
    const auto* ads = dynamic_cast<const LocalAdService*>(&runtime.ads());
    if (!ads || !ads->bannerVisible()) return;
    _painter.FillRect(320.f, Canvas::Height - 56.f, 640.f, 56.f, {0.12f, 0.14f, 0.2f, 0.92f});
    _painter.DrawText("Advertisement", 320.f, Canvas::Height - 56.f, 640.f, 56.f, 22.f,
                      {0.95f, 0.95f, 0.97f, 1.f}, 1);
}

void SceneDrawer::DrawSprite(const Sprite& sprite, float x, float y, float scale, float degrees, bool flipX,
                             const Color& tint, float stretchY) {
    _caches->points.clear();
    _caches->shapes.clear();
    RecordSprite(sprite, x, y, scale, degrees, flipX, tint, stretchY);
    PaintRecorded();
}

void SceneDrawer::RecordSprite(const Sprite& sprite, float x, float y, float scale, float degrees, bool flipX,
                               const Color& tint, float stretchY) {
    Caches& cache = *_caches;
    const bool turned = degrees != 0.f;
    const float c = turned ? std::cos(degrees * DegToRad) : 1.f,
                s = turned ? std::sin(degrees * DegToRad) : 0.f;
    const float px = sprite.pivot.x * sprite.width, py = sprite.pivot.y * sprite.height;
    const float sx = flipX ? -scale : scale, sy = scale * stretchY;
    // Sprite units (y up, from the box's bottom left) to canvas pixels (y down).
    auto place = [&](float ux, float uy) {
        const float lx = (ux - px) * sx, ly = (uy - py) * sy;
        cache.points.push_back({x + lx * c - ly * s, y - (lx * s + ly * c)});
    };
    const float pixelScale = _painter.PixelScale();
    for (const SpriteShape& shape : sprite.shapes) {
        const Color fill = Tinted(shape.fill, tint);
        if (fill.a <= 0.f) continue;
        const int first = static_cast<int>(cache.points.size());
        switch (shape.kind) {
            case SpriteShape::Kind::Polygon:
                for (const auto& p : shape.points) place(p.x, p.y);
                break;
            case SpriteShape::Kind::Circle:
                for (const PaintPoint& u : cache.UnitCircle(CircleSegments(shape.radius, scale * pixelScale)))
                    place(shape.center.x + shape.radius * u.x, shape.center.y + shape.radius * u.y);
                break;
            case SpriteShape::Kind::Rect:
                place(shape.min.x, shape.min.y);
                place(shape.max.x, shape.min.y);
                place(shape.max.x, shape.max.y);
                place(shape.min.x, shape.max.y);
                break;
        }
        const int count = static_cast<int>(cache.points.size()) - first;
        if (count >= 3)
            cache.shapes.push_back({first, count, fill});
        else
            cache.points.resize(static_cast<std::size_t>(first));
    }
}

void SceneDrawer::PaintRecorded() {
    Caches& c = *_caches;
    for (const Caches::Shape& shape : c.shapes) {
        c.polygon.assign(c.points.begin() + shape.first, c.points.begin() + shape.first + shape.count);
        _painter.FillPolygon(c.polygon, shape.color);
    }
}

bool SceneDrawer::DrawKeptAt(PaintPoint anchor) {
    Caches& c = *_caches;
    auto it = c.boxes.find(c.key);
    if (it == c.boxes.end()) return false;
    const Caches::Box& box = it->second;
    const float ps = _painter.PixelScale();
    const float x = std::round(anchor.x * ps) + static_cast<float>(box.x);
    const float y = std::round(anchor.y * ps) + static_cast<float>(box.y);
    // Off the canvas: nothing to draw, whether kept or not.
    if (x >= Canvas::Width * ps || y >= Canvas::Height * ps || x + static_cast<float>(box.w) <= 0.f ||
        y + static_cast<float>(box.h) <= 0.f)
        return true;
    if (!box.made || !_painter.DrawKept(c.key, x / ps, y / ps, static_cast<float>(box.w) / ps,
                                        static_cast<float>(box.h) / ps))
        return false;
    ++c.counters.hits;
    return true;
}

void SceneDrawer::FinishCached(PaintPoint anchor) {
    Caches& c = *_caches;
    if (c.shapes.empty()) return;
    const float ps = _painter.PixelScale();
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (const PaintPoint& p : c.points) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    Caches::Box box;
    box.x = static_cast<int>(std::floor((x0 - anchor.x) * ps));
    box.y = static_cast<int>(std::floor((y0 - anchor.y) * ps));
    box.w = static_cast<int>(std::ceil((x1 - anchor.x) * ps)) - box.x;
    box.h = static_cast<int>(std::ceil((y1 - anchor.y) * ps)) - box.y;
    auto [it, fresh] = c.boxes.try_emplace(c.key, box);
    // Off the canvas: nothing to draw; the box is known now, so the shapes are not made again.
    if (x1 <= 0.f || y1 <= 0.f || x0 >= Canvas::Width || y0 >= Canvas::Height) return;
    ++c.counters.misses;
    // A drawing seen for the first time is painted as it is; it is cached when it comes again.
    if (fresh || static_cast<long>(box.w) * box.h > MaxCachedPixels || box.w <= 0 || box.h <= 0) {
        PaintRecorded();
        return;
    }
    it->second = box;
    it->second.made = true;
    c.image.width = box.w;
    c.image.height = box.h;
    c.image.pixels.assign(static_cast<std::size_t>(box.w) * box.h * 4, 0);
    // The anchor sits on a pixel corner of the picture, which is copied to the rounded anchor.
    for (const Caches::Shape& shape : c.shapes) {
        c.polygon.clear();
        for (int i = 0; i < shape.count; ++i) {
            const PaintPoint& p = c.points[static_cast<std::size_t>(shape.first + i)];
            // Corners at whole pixels, as the renderer places the triangles it fills itself.
            c.polygon.push_back({std::floor((p.x - anchor.x) * ps) - static_cast<float>(box.x),
                                 std::floor((p.y - anchor.y) * ps) - static_cast<float>(box.y)});
        }
        FillConvexSpans(c.image, c.polygon.data(), shape.count, shape.color);
    }
    const float x = std::round(anchor.x * ps) + static_cast<float>(box.x);
    const float y = std::round(anchor.y * ps) + static_cast<float>(box.y);
    _painter.DrawPicture(c.key, c.image, x / ps, y / ps, static_cast<float>(box.w) / ps,
                         static_cast<float>(box.h) / ps);
}

const Camera* SceneDrawer::Caches::CollectWorldItems(const Runtime& runtime) {
    const Camera* camera = nullptr;
    items.clear();
    std::size_t index = 0;
    for (const auto& owned : runtime.objects()) {
        const GameObject& o = *owned;
        ++index;
        if (o.destroyed() || !o.activeInHierarchy()) continue;
        const Kinds& k = KindsOf(o);
        if (!camera && k.camera && k.camera->enabled) camera = k.camera;
        const auto* sprite = k.sprite && k.sprite->enabled ? k.sprite : nullptr;
        const auto* rig = k.rig && k.rig->enabled ? k.rig : nullptr;
        const auto* image = k.image && k.image->enabled ? k.image : nullptr;
        const auto* burst = k.burst && k.burst->enabled ? k.burst : nullptr;
        if (!sprite && !rig && !image && !burst) continue;
        if (k.underUi) continue;
        items.push_back({k.sprite ? k.sprite->order : 0, index, &o, sprite, rig, burst, image});
    }
    return camera;
}

SceneDrawer::View SceneDrawer::Caches::ViewThrough(const Camera* camera) {
    const Camera fallback;
    View view;
    view.pixelsPerUnit = camera ? camera->pixelsPerUnit : fallback.pixelsPerUnit;
    view.centre = camera ? camera->ViewCentre() : Vec3{0.f, fallback.heightOffset, 0.f};
    if (camera) view.shift = {camera->shakeX, -camera->shakeY};
    const bool hold = camera && camera->hold;
    if (hold && !holding) {
        held.clear();
        for (const WorldItem& item : items) held[item.object->id()] = item.object->position();
        heldCentre = view.centre;
    }
    holding = hold;
    if (hold) view.centre = heldCentre;
    return view;
}

void SceneDrawer::DrawWorld(const Runtime& runtime) {
    Caches& c = *_caches;
    const Camera* camera = c.CollectWorldItems(runtime);
    const View view = c.ViewThrough(camera);
    const Camera fallback;
    _painter.Clear(camera ? camera->background : fallback.background);
    std::vector<WorldItem>& items = c.items;
    std::stable_sort(items.begin(), items.end(),
                     [](const WorldItem& a, const WorldItem& b) { return a.order < b.order; });
    const SpriteLibrary& library = runtime.content().sprites();
    for (const WorldItem& item : items) {
        const GameObject& o = *item.object;
        Vec3 p = o.position();
        // Held: drawn where it was; a figure's or a burst's parts keep moving about it.
        View itemView = view;
        if (c.holding)
            if (const auto at = c.held.find(o.id()); at != c.held.end()) {
                itemView.centre = view.centre + (p - at->second);
                p = at->second;
            }
        const Vec3 scale = o.lossyScale();
        if (const SpriteRenderer* sr = item.sprite) {
            if (const Sprite* sprite = library.Find(sr->sprite))
                DrawWorldSprite(*sprite, *sr, o, p, scale, view);
        } else if (item.rig) {
            DrawFigure(runtime, *item.rig, itemView);
        } else if (item.burst) {
            DrawBurst(*item.burst, itemView);
        } else if (const Image* image = item.image) {
            DrawWorldBar(*image, p, scale, view);
        }
    }
}

void SceneDrawer::DrawWorldSprite(const Sprite& sprite, const SpriteRenderer& sr, const GameObject& o, Vec3 p,
                                  Vec3 scale, const View& view) {
    const PaintPoint at = view.ToCanvas(p.x, p.y, sr.parallax);
    // A turn about the vertical axis (a spinning coin) narrows the sprite.
    const Vec3 euler = o.eulerAngles();
    const float across = scale.x * std::cos(euler.y * DegToRad);
    const float wide = std::max(std::abs(across), 1e-3f);
    const float spriteScale = view.pixelsPerUnit * wide, stretch = std::abs(scale.y) / wide;
    if (!_painter.KeepsPictures() || euler.z != 0.f || euler.y != 0.f) {
        DrawSprite(sprite, at.x, at.y, spriteScale, euler.z, across < 0.f, sr.color, stretch);
        return;
    }
    // Unrotated sprites (backdrop layers, scenery) are the same picture wherever the camera puts
    // them.
    std::string& key = _caches->key;
    key.assign(1, 'S');
    AppendBytes(key, &sprite);
    AppendBytes(key, spriteScale);
    AppendBytes(key, stretch);
    AppendBytes(key, across < 0.f);
    AppendBytes(key, sr.color);
    AppendBytes(key, _painter.PixelScale());
    if (DrawKeptAt(at)) return;
    _caches->points.clear();
    _caches->shapes.clear();
    RecordSprite(sprite, at.x, at.y, spriteScale, 0.f, across < 0.f, sr.color, stretch);
    FinishCached(at);
}

void SceneDrawer::DrawWorldBar(const Image& image, Vec3 p, Vec3 scale, const View& view) {
    // A bar above a figure: an image in the world, WorldImageSize of its own units wide.
    const float w = WorldImageWidth * std::abs(scale.x) * view.pixelsPerUnit;
    const float h = WorldImageHeight * std::abs(scale.y) * view.pixelsPerUnit;
    const PaintPoint at = view.ToCanvas(p.x, p.y, 1.f);
    const float fill = std::clamp(image.fillAmount, 0.f, 1.f);
    _painter.FillRect(at.x - w / 2.f, at.y - h / 2.f, w * fill, h, image.color);
}

SceneDrawer::Caches::Look& SceneDrawer::Caches::LookOf(const CharacterRig& rig,
                                                       const SpriteLibrary& library) {
    const GameObject& root = rig.gameObject();
    Look& look = looks[&rig];
    look.lastFrame = frame;
    std::size_t childCount = 0;
    bool same = look.objectId == root.id() && look.version == rig.appearanceVersion;
    for (std::size_t n = 0; same && n < look.nodes.size(); ++n) {
        same = look.nodes[n].ref.get() == look.nodes[n].object;
        if (same) childCount += look.nodes[n].object->children().size();
    }
    // What the figure shows changed (or it is new): its parts and sprites found once.
    if (!same || childCount != look.childCount) FindParts(look, rig, library);
    return look;
}

void SceneDrawer::Caches::FindParts(Look& look, const CharacterRig& rig, const SpriteLibrary& library) {
    const GameObject& root = rig.gameObject();
    look = {};
    look.objectId = root.id();
    look.version = rig.appearanceVersion;
    look.lastFrame = frame;
    look.nodes.push_back({&root, -1, root.ref()});
    for (std::size_t i = 0; i < look.nodes.size(); ++i) {
        const auto& children = look.nodes[i].object->children();
        look.childCount += children.size();
        // Walked as a stack would: a part's whole subtree before its next sibling.
        std::vector<Look::Node> below;
        for (const GameObject* child : children)
            if (!child->GetComponent<CharacterRig>())
                below.push_back({child, static_cast<int>(i), child->ref()});
        look.nodes.insert(look.nodes.begin() + static_cast<std::ptrdiff_t>(i) + 1, below.begin(),
                          below.end());
    }
    std::string appearance;
    AppendBytes(appearance, &library);
    for (const std::string& slot : FigureDrawOrder) {
        const auto& sprites = rig.SpritesOn(slot);
        if (sprites.empty()) continue;
        Look::Layer layer{slot.c_str(), {}, {}};
        for (std::size_t n = 0; n < look.nodes.size(); ++n)
            if (look.nodes[n].object->name() == slot) layer.nodes.push_back(static_cast<int>(n));
        for (const std::string& name : sprites)
            if (const Sprite* sprite = library.Find(name)) layer.sprites.push_back(sprite);
        if (layer.nodes.empty() || layer.sprites.empty()) continue;
        appearance += slot;
        for (const Sprite* sprite : layer.sprites) AppendBytes(appearance, sprite);
        look.layers.push_back(std::move(layer));
    }
    look.appearance = appearances.try_emplace(appearance, static_cast<int>(appearances.size())).first->second;
}

void SceneDrawer::Caches::FollowClip(Look& look, const Animator* animator) {
    const AnimationController* controller = animator ? animator->controllerData() : nullptr;
    if (controller == look.controller && (!animator || animator->currentClip == look.clipName)) return;
    look.controller = controller;
    look.clipName = animator ? animator->currentClip : std::string();
    look.clip = controller ? controller->FindClip(look.clipName) : nullptr;
}

void SceneDrawer::Caches::MarkVisible(const Look& look) {
    visible.assign(look.nodes.size(), 1);
    for (std::size_t n = 1; n < look.nodes.size(); ++n)
        visible[n] =
            look.nodes[n].object->activeSelf() && visible[static_cast<std::size_t>(look.nodes[n].parent)];
}

void SceneDrawer::Caches::FigureKey(const Look& look, int step, bool flipX, float unit, float pixelsPerUnit,
                                    float pixelScale) {
    key.assign(1, 'F');
    AppendBytes(key, look.appearance);
    AppendBytes(key, look.clip);
    AppendBytes(key, step);
    AppendBytes(key, flipX);
    AppendBytes(key, unit);
    AppendBytes(key, pixelsPerUnit);
    AppendBytes(key, pixelScale);
    for (std::size_t n = 1; n < look.nodes.size(); ++n) {
        key.push_back(visible[n]);
        if (!visible[n]) continue;
        const Vec3 local = look.nodes[n].object->localPosition();
        AppendBytes(key, local.x);
        AppendBytes(key, local.y);
    }
}

void SceneDrawer::Caches::PlaceParts(const Look& look, float clipTime) {
    const AnimationController::Clip* clip = look.clip;
    auto pose = [&](const std::string& part) {
        return clip ? clip->PoseOf(part, clipTime) : AnimationController::PoseKey{};
    };
    const AnimationController::PoseKey rootPose = pose("Root");
    placed.resize(look.nodes.size());
    placed[0] = {rootPose.dx, rootPose.dy, rootPose.angle};
    for (std::size_t n = 1; n < look.nodes.size(); ++n) {
        if (!visible[n]) continue;
        const Placed& at = placed[static_cast<std::size_t>(look.nodes[n].parent)];
        const GameObject* child = look.nodes[n].object;
        const Vec3 local = child->localPosition();
        const float rad = at.angle * DegToRad;
        const AnimationController::PoseKey own = pose(child->name());
        placed[n] = {at.x + local.x * std::cos(rad) - local.y * std::sin(rad) + own.dx,
                     at.y + local.x * std::sin(rad) + local.y * std::cos(rad) + own.dy, at.angle + own.angle};
    }
}

void SceneDrawer::DrawFigure(const Runtime& runtime, const CharacterRig& rig, const View& view) {
    // The figure's body parts are objects named after the rig's slots, nested as the body is
    // (the hand under the arm, the sword under the hand). A clip's pose turns a part about its own
    // position and carries its children along; the figure's scale mirrors it when it faces left.
    Caches& c = *_caches;
    const GameObject& root = rig.gameObject();
    Caches::Look& look = c.LookOf(rig, runtime.content().sprites());
    const Animator* animator = rig.animator.get();
    Caches::FollowClip(look, animator);
    const AnimationController::Clip* clip = look.clip;
    const int step = PoseStep(clip, animator);
    const float clipTime = static_cast<float>(step) / PoseSteps;
    const Vec3 scale = root.lossyScale();
    const bool flipX = scale.x < 0.f;
    const float unit = std::abs(scale.y);
    const Vec3 origin = root.position();
    const PaintPoint anchor = view.ToCanvas(origin.x, origin.y);
    c.MarkVisible(look);

    const bool cached = _painter.KeepsPictures();
    if (cached) {
        c.FigureKey(look, step, flipX, unit, view.pixelsPerUnit, _painter.PixelScale());
        if (DrawKeptAt(anchor)) return;
    }
    c.PlaceParts(look, clipTime);
    c.points.clear();
    c.shapes.clear();
    const Color white{1.f, 1.f, 1.f, 1.f};
    for (const Caches::Look::Layer& layer : look.layers) {
        // A swing's trail shows only while a clip sweeps it.
        if (layer.slot == std::string_view(CharacterRig::SLOT_TRAIL) && !(clip && clip->HasPose(layer.slot)))
            continue;
        const auto node = std::find_if(layer.nodes.begin(), layer.nodes.end(),
                                       [&](int n) { return c.visible[static_cast<std::size_t>(n)] != 0; });
        if (node == layer.nodes.end()) continue;
        const Caches::Placed& part = c.placed[static_cast<std::size_t>(*node)];
        const float wx = origin.x + (flipX ? -part.x : part.x) * unit;
        const float wy = origin.y + part.y * unit;
        const PaintPoint at = view.ToCanvas(wx, wy);
        const float degrees = flipX ? -part.angle : part.angle;
        for (const Sprite* sprite : layer.sprites)
            RecordSprite(*sprite, at.x, at.y, view.pixelsPerUnit * unit, degrees, flipX, white, 1.f);
    }
    if (cached)
        FinishCached(anchor);
    else
        PaintRecorded();
}

void SceneDrawer::FillRing(float cx, float cy, float radius, float hole, float share, const Color& color) {
    // Convex pieces, one per step of the arc, from the top clockwise (y is down here).
    constexpr int FullCircleSteps = 64;
    const int steps = std::max(1, static_cast<int>(std::ceil(share * FullCircleSteps)));
    const float inner = radius * std::clamp(hole, 0.f, 0.95f);
    std::vector<PaintPoint>& piece = _caches->polygon;
    for (int i = 0; i < steps; ++i) {
        const float a0 = 6.2831853f * share * static_cast<float>(i) / static_cast<float>(steps);
        const float a1 = 6.2831853f * share * static_cast<float>(i + 1) / static_cast<float>(steps);
        const PaintPoint d0{std::sin(a0), -std::cos(a0)}, d1{std::sin(a1), -std::cos(a1)};
        piece.clear();
        piece.push_back({cx + d0.x * radius, cy + d0.y * radius});
        piece.push_back({cx + d1.x * radius, cy + d1.y * radius});
        piece.push_back({cx + d1.x * inner, cy + d1.y * inner});
        if (inner > 0.f) piece.push_back({cx + d0.x * inner, cy + d0.y * inner});
        _painter.FillPolygon(piece, color);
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
    const GameObject* clipped = nullptr;  // the scroll view whose rect clips now
    for (const GameObject* o : RectTransform::InDrawOrder(runtime)) {
        // What a scroll view holds shows only inside it.
        const GameObject* view = nullptr;
        for (const GameObject* up = o->parent(); up && !view; up = up->parent())
            if (up->GetComponent<ScrollView>()) view = up;
        if (view != clipped) {
            clipped = view;
            if (view) {
                const UiRect v = view->GetComponent<RectTransform>()->screenRect();
                _painter.SetClip(v.xMin, Canvas::Height - v.yMax, v.width(), v.height());
            } else {
                _painter.ClearClip();
            }
        }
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
            } else if (fill > 0.f && image->radialFill) {
                FillRing(x + w / 2.f, y + h / 2.f, std::min(w, h) / 2.f, image->radialHole, fill,
                         image->color);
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
            // A text longer than the field stays inside it; while typing it scrolls so that its
            // end, where the caret is, shows.
            const float room = w - 24.f;
            const float width = _painter.TextWidth(shown, size);
            const float scroll = typing && width > room ? width - room : 0.f;
            _painter.SetClip(x + 6.f, y, w - 12.f, h);
            _painter.DrawText(shown, x + 10.f - scroll, y, std::max(w - 20.f, width + 1.f), h, size, ink, 0);
            if (typing) _painter.FillRect(x + 10.f - scroll + width + 2.f, y + h * 0.2f, 2.f, h * 0.6f, ink);
            _painter.ClearClip();
            clipped = nullptr;
        }
    }
    if (clipped) _painter.ClearClip();
}

}  // namespace engine
