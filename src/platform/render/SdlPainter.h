#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render/Canvas.h"
#include "platform/render/Painter.h"
#include "platform/render/SpanFill.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_Vertex;
struct SDL_Rect;
struct SDL_FRect;
struct SDL_Color;

namespace engine {

// Draws canvas coordinates into an SDL renderer through the window's viewport. Text goes through
// SDL2_ttf with a cache of rendered lines, so a steady frame renders no glyphs.
class SdlPainter : public Painter {
public:
    // fontPath: a TrueType font (DejaVu Sans on Debian). Throws std::runtime_error when it fails.
    // fallbackPaths: fonts for the letters it lacks (Chinese, Japanese), tried in order; those
    // missing on the system are skipped.
    SdlPainter(SDL_Renderer* renderer, const std::string& fontPath,
               const std::vector<std::string>& fallbackPaths = {});
    ~SdlPainter() override;
    SdlPainter(const SdlPainter&) = delete;
    SdlPainter& operator=(const SdlPainter&) = delete;

    void SetViewport(const Viewport& viewport) { _viewport = viewport; }
    // The surface a software renderer draws into: kept pictures are then composited straight into
    // its pixels, which costs far less than the renderer's own blended copy. Null to stop.
    void SetSoftwareTarget(SDL_Surface* surface);
    const Viewport& viewport() const { return _viewport; }

    void Clear(const Color& color) override;
    void FillRect(float x, float y, float w, float h, const Color& color) override;
    void FillPolygon(const std::vector<PaintPoint>& points, const Color& color) override;
    void DrawText(const std::string& text, float x, float y, float w, float h, float size, const Color& color,
                  int align) override;
    void DrawPicture(const std::string& key, const RgbaImage& image, float x, float y, float w,
                     float h) override;
    float TextWidth(const std::string& text, float size) override;
    void Flush() override;
    void SetClip(float x, float y, float w, float h) override;
    void ClearClip() override;
    bool KeepsPictures() const override { return true; }
    bool DrawKept(const std::string& key, float x, float y, float w, float h) override;
    float PixelScale() const override { return _viewport.scale > 0.f ? _viewport.scale : 1.f; }

    // The pictures kept (textures), least recently used dropped first beyond the byte budget.
    struct KeptCounters {
        std::size_t pictures = 0;
        std::size_t bytes = 0;
        std::uint64_t dropped = 0;
    };
    KeptCounters keptCounters() const { return {_pictures.size(), _pictureBytes, _picturesDropped}; }
    static constexpr std::size_t MaxPictureBytes = 64u << 20;

private:
    struct Line {
        SDL_Texture* texture = nullptr;
        int width = 0;
        int height = 0;
    };
    struct Font;
    Font& FontAt(int pixelSize);
    const Line& Render(const std::string& line, int pixelSize);
    // A text broken into the lines it takes in a box of that width; measured once, then cached.
    // A text broken into the lines that fit a box, and how wide the widest of them is.
    struct Wrapping {
        std::vector<std::string> lines;
        int widest = 0;
    };
    const Wrapping& Wrapped(const std::string& text, int pixelSize, int maxWidth);
    int FittedSize(const std::string& text, int pixelSize, int maxWidth);
    // Pixels of one line across, each letter in the first font that has it.
    int LineWidth(const std::string& line, int pixelSize);
    struct Picture;
    // False when the picture cannot be drawn over that box (its pixels are only kept at their size).
    bool CopyPicture(const Picture& picture, float x, float y, float w, float h);
    void DropPicture(std::unordered_map<std::string, Picture>::iterator it);
    // Fills an axis-aligned box in target pixels, without blending when it is opaque.
    void FillTargetRect(const SDL_FRect& r, const SDL_Color& c);
    // The part of area (target pixels) that may be written straight into the software target, the
    // renderer's queue flushed first; false when none.
    bool WritableBox(const SDL_Rect& area, SDL_Rect& box);
    void BlendIntoTarget(const SDL_Rect& area, const SDL_Color& c);

    SDL_Renderer* _renderer;
    std::string _fontPath;
    std::vector<std::string> _fallbackPaths;
    Viewport _viewport;
    std::unordered_map<int, std::unique_ptr<Font>> _fonts;
    // Rendered lines by size and text, least recently used last; bounded.
    std::list<std::string> _lru;
    struct Cached {
        Line line;
        std::list<std::string>::iterator position;
    };
    std::unordered_map<std::string, Cached> _lines;
    // A kept picture: a texture, or its pixels ready for the software target.
    struct Picture {
        SDL_Texture* texture = nullptr;
        std::unique_ptr<SpanPicture> spans;
        int width = 0;
        int height = 0;
        std::size_t bytes = 0;
        std::list<const std::string*>::iterator position;
    };
    std::unordered_map<std::string, Picture> _pictures;
    std::list<const std::string*> _pictureLru;  // most recently used first
    std::size_t _pictureBytes = 0;
    std::uint64_t _picturesDropped = 0;
    SDL_Surface* _software = nullptr;
    PixelLayout _softwareLayout;
    int _targetWidth = 0;
    int _targetHeight = 0;
    std::unordered_map<std::string, Wrapping> _wrapped;
    // Shapes not yet handed to the renderer, all opaque or all not.
    std::vector<SDL_Vertex> _batchVertices;
    std::vector<int> _batchIndices;
    bool _batchOpaque = false;
};

}  // namespace engine
