#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Math.h"
#include "platform/render/Painter.h"

namespace engine {

class Runtime;
class GameObject;
struct Sprite;
class SpriteRenderer;
class CharacterRig;
class Image;
class ParticleBurst;

// Draws one frame of a runtime: the world through its camera (sprite renderers, rigged figures),
// then the UI from the rects in the content, in their draw order.
class SceneDrawer {
public:
    explicit SceneDrawer(Painter& painter);
    ~SceneDrawer();
    SceneDrawer(const SceneDrawer&) = delete;
    SceneDrawer& operator=(const SceneDrawer&) = delete;

    // editing: the input field being typed into (drawn with editText and a caret), or null.
    void Draw(const Runtime& runtime, const GameObject* editing, const std::string& editText);

    // A sprite with its pivot at (x, y) canvas pixels, one sprite unit being `scale` pixels
    // across and `scale * stretchY` pixels high, rotated by `degrees` counter-clockwise,
    // mirrored when flipX.
    void DrawSprite(const Sprite& sprite, float x, float y, float scale, float degrees, bool flipX,
                    const Color& tint, float stretchY = 1.f);

    // Figures and unrotated world sprites drawn from pictures the painter keeps (when it keeps
    // any): hits copied a kept picture, misses drew the shapes.
    struct CacheCounters {
        std::uint64_t hits = 0;
        std::uint64_t misses = 0;
    };
    const CacheCounters& cacheCounters() const;

private:
    // The camera's view: the world point at the canvas centre and the pixels per world unit.
    struct View {
        Vec3 centre;
        float pixelsPerUnit = 60.f;
        PaintPoint shift{0.f, 0.f};  // canvas pixels, y down
        // A world point on the canvas; parallax below 1 lags behind the camera (distant layers).
        PaintPoint ToCanvas(float x, float y, float parallax = 1.f) const {
            return {640.f + shift.x + (x - centre.x * parallax) * pixelsPerUnit,
                    360.f + shift.y - (y - centre.y * parallax) * pixelsPerUnit};
        }
    };
    void DrawWorld(const Runtime& runtime);
    void DrawWorldSprite(const Sprite& sprite, const SpriteRenderer& sr, const GameObject& o, Vec3 p,
                         Vec3 scale, const View& view);
    void DrawWorldBar(const Image& image, Vec3 p, Vec3 scale, const View& view);
    void DrawFigure(const Runtime& runtime, const CharacterRig& rig, const View& view);
    void DrawBurst(const ParticleBurst& burst, const View& view);
    // A ring (a disc without a hole) around (cx, cy) in canvas pixels, filled clockwise from
    // the top up to share of its turn.
    void FillRing(float cx, float cy, float radius, float hole, float share, const Color& color);
    void DrawUi(const Runtime& runtime, const GameObject* editing, const std::string& editText);
    // The local ad service's banner, above everything (its video is UI the front end shows).
    void DrawAds(const Runtime& runtime);

    // The picture a popup shows, decoded once per file.
    const RgbaImage* Picture(const std::string& path);

    // Shapes are first recorded in canvas pixels, then painted or drawn into a cached picture.
    void RecordSprite(const Sprite& sprite, float x, float y, float scale, float degrees, bool flipX,
                      const Color& tint, float stretchY);
    void PaintRecorded();
    // Draws the picture kept under the cache's current key with its anchor at `anchor`; false
    // when there is none, and the caller records the shapes for FinishCached.
    bool DrawKeptAt(PaintPoint anchor);
    void FinishCached(PaintPoint anchor);

    struct Caches;
    Painter& _painter;
    std::unique_ptr<Caches> _caches;
    std::string _picturePath;
    RgbaImage _picture;
    bool _pictureLoaded = false;
};

}  // namespace engine
