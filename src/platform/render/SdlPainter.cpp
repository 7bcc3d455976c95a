#include "platform/render/SdlPainter.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/render/SpanFill.h"

namespace engine {

namespace {

constexpr std::size_t MaxCachedLines = 512;
// The smallest glyphs drawn, however small the box or the scale.
constexpr int MinPixelSize = 6;

SDL_Color ToSdl(const Color& color) {
    const ColorBytes c = ToBytes(color);
    return SDL_Color{c.r, c.g, c.b, c.a};
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        const auto end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

// The next code point of UTF-8 text at i (a malformed byte counts as itself), and i past it.
Uint32 NextCodePoint(const std::string& text, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const int length = lead < 0x80           ? 1
                       : (lead >> 5) == 0x6  ? 2
                       : (lead >> 4) == 0xE  ? 3
                       : (lead >> 3) == 0x1E ? 4
                                             : 1;
    if (length == 1 || i + static_cast<std::size_t>(length) > text.size()) return text[i++] & 0xFF;
    Uint32 cp = lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    i += static_cast<std::size_t>(length);
    return cp;
}

}  // namespace

struct SdlPainter::Font {
    TTF_Font* font = nullptr;
    std::vector<TTF_Font*> fallbacks;
    ~Font() {
        if (font) TTF_CloseFont(font);
        for (TTF_Font* f : fallbacks) TTF_CloseFont(f);
    }
    // A line cut into runs that each one font draws: the main font wherever it has the letter.
    struct Run {
        TTF_Font* font;
        std::string text;
    };
    std::vector<Run> Runs(const std::string& line) const {
        std::vector<Run> runs;
        for (std::size_t i = 0; i < line.size();) {
            const std::size_t start = i;
            const Uint32 cp = NextCodePoint(line, i);
            TTF_Font* use = font;
            if (cp > 0xFFFF || !TTF_GlyphIsProvided32(font, cp))
                for (TTF_Font* f : fallbacks)
                    if (TTF_GlyphIsProvided32(f, cp)) {
                        use = f;
                        break;
                    }
            if (runs.empty() || runs.back().font != use) runs.push_back({use, {}});
            runs.back().text.append(line, start, i - start);
        }
        return runs;
    }
};

SdlPainter::SdlPainter(SDL_Renderer* renderer, const std::string& fontPath,
                       const std::vector<std::string>& fallbackPaths)
    : _renderer(renderer), _fontPath(fontPath), _fallbackPaths(fallbackPaths) {
    // Counted by SDL_ttf: every painter starts and ends its own use.
    if (TTF_Init() != 0) throw std::runtime_error(std::string("TTF_Init: ") + TTF_GetError());
    SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_BLEND);
    FontAt(24);  // fails here, at start, when the font is missing
}

SdlPainter::~SdlPainter() {
    for (auto& [key, cached] : _lines)
        if (cached.line.texture) SDL_DestroyTexture(cached.line.texture);
    for (auto& [key, picture] : _pictures)
        if (picture.texture) SDL_DestroyTexture(picture.texture);
    _fonts.clear();
    TTF_Quit();
}

SdlPainter::Font& SdlPainter::FontAt(int pixelSize) {
    auto it = _fonts.find(pixelSize);
    if (it != _fonts.end()) return *it->second;
    auto font = std::make_unique<Font>();
    font->font = TTF_OpenFont(_fontPath.c_str(), pixelSize);
    if (!font->font) throw std::runtime_error("cannot open font " + _fontPath + ": " + TTF_GetError());
    for (const std::string& path : _fallbackPaths)
        if (TTF_Font* f = TTF_OpenFont(path.c_str(), pixelSize)) font->fallbacks.push_back(f);
    return *_fonts.emplace(pixelSize, std::move(font)).first->second;
}

const SdlPainter::Line& SdlPainter::Render(const std::string& line, int pixelSize) {
    const std::string key = std::to_string(pixelSize) + '\x1f' + line;
    auto it = _lines.find(key);
    if (it != _lines.end()) {
        _lru.splice(_lru.begin(), _lru, it->second.position);
        return it->second.line;
    }
    Line out;
    if (!line.empty()) {
        // Rendered white; the colour is applied as a modulation, so one texture serves every colour.
        const Font& font = FontAt(pixelSize);
        const auto runs = font.Runs(line);
        SDL_Surface* surface = nullptr;
        if (runs.size() == 1 && runs[0].font == font.font) {
            surface = TTF_RenderUTF8_Blended(font.font, line.c_str(), SDL_Color{255, 255, 255, 255});
        } else {
            // Runs of several fonts side by side on one baseline.
            int width = 0, ascent = 0, descent = 0;
            for (const auto& run : runs) {
                int w = 0, h = 0;
                TTF_SizeUTF8(run.font, run.text.c_str(), &w, &h);
                width += w;
                ascent = std::max(ascent, TTF_FontAscent(run.font));
                descent = std::max(descent, -TTF_FontDescent(run.font));
            }
            surface = SDL_CreateRGBSurfaceWithFormat(0, std::max(width, 1), std::max(ascent + descent, 1), 32,
                                                     SDL_PIXELFORMAT_ARGB8888);
            int x = 0;
            for (const auto& run : runs) {
                SDL_Surface* part = surface ? TTF_RenderUTF8_Blended(run.font, run.text.c_str(),
                                                                     SDL_Color{255, 255, 255, 255})
                                            : nullptr;
                if (!part) continue;
                SDL_SetSurfaceBlendMode(part, SDL_BLENDMODE_NONE);
                SDL_Rect at{x, ascent - TTF_FontAscent(run.font), part->w, part->h};
                SDL_BlitSurface(part, nullptr, surface, &at);
                x += part->w;
                SDL_FreeSurface(part);
            }
        }
        if (surface) {
            out.texture = SDL_CreateTextureFromSurface(_renderer, surface);
            out.width = surface->w;
            out.height = surface->h;
            SDL_FreeSurface(surface);
        }
    }
    if (_lines.size() >= MaxCachedLines) {
        auto& oldest = _lines.at(_lru.back());
        if (oldest.line.texture) SDL_DestroyTexture(oldest.line.texture);
        _lines.erase(_lru.back());
        _lru.pop_back();
    }
    _lru.push_front(key);
    return _lines.emplace(key, Cached{out, _lru.begin()}).first->second.line;
}

const SdlPainter::Wrapping& SdlPainter::Wrapped(const std::string& text, int pixelSize, int maxWidth) {
    const std::string key = std::to_string(pixelSize) + '\x1f' + std::to_string(maxWidth) + '\x1f' + text;
    if (auto it = _wrapped.find(key); it != _wrapped.end()) return it->second;
    if (_wrapped.size() >= MaxCachedLines) _wrapped.clear();
    // Lines break at '\n' and, where a line is wider than the box, between words.
    Wrapping wrapping;
    std::vector<std::string>& lines = wrapping.lines;
    for (const std::string& line : SplitLines(text)) {
        std::string current;
        std::size_t start = 0;
        while (start <= line.size()) {
            std::size_t end = line.find(' ', start);
            if (end == std::string::npos) end = line.size();
            const std::string word = line.substr(start, end - start);
            const std::string candidate = current.empty() ? word : current + " " + word;
            if (LineWidth(candidate, pixelSize) > maxWidth && !current.empty()) {
                lines.push_back(current);
                current = word;
            } else {
                current = candidate;
            }
            start = end + 1;
        }
        lines.push_back(current);
    }
    for (const std::string& line : lines)
        wrapping.widest = std::max(wrapping.widest, LineWidth(line, pixelSize));
    return _wrapped.emplace(key, std::move(wrapping)).first->second;
}

// A word wider than its box (a big number, a long name) is drawn smaller rather than over what
// stands beside it; glyph widths do not scale exactly, so a few steps may be needed.
int SdlPainter::FittedSize(const std::string& text, int pixelSize, int maxWidth) {
    for (int step = 0; step < 4 && pixelSize > MinPixelSize; ++step) {
        const int widest = Wrapped(text, pixelSize, maxWidth).widest;
        if (widest <= maxWidth || widest == 0) break;
        const int scaled = static_cast<int>(static_cast<long long>(pixelSize) * maxWidth / widest);
        pixelSize = std::max(MinPixelSize, std::min(pixelSize - 1, scaled));
    }
    return pixelSize;
}

void SdlPainter::Clear(const Color& color) {
    Flush();
    const SDL_Color c = ToSdl(color);
    SDL_RenderSetViewport(_renderer, nullptr);
    SDL_RenderSetClipRect(_renderer, nullptr);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(_renderer, &w, &h);
    _targetWidth = w, _targetHeight = h;
    const bool letterboxed =
        _viewport.x > 0 || _viewport.y > 0 || _viewport.width < w || _viewport.height < h;
    // The bars black, the canvas in the colour; one clear when the canvas fills the target.
    if (letterboxed) {
        SDL_SetRenderDrawColor(_renderer, 0, 0, 0, 255);
        SDL_RenderClear(_renderer);
        SDL_SetRenderDrawColor(_renderer, c.r, c.g, c.b, 255);
        const SDL_Rect area{_viewport.x, _viewport.y, _viewport.width, _viewport.height};
        SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_NONE);
        SDL_RenderFillRect(_renderer, &area);
        SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_BLEND);
    } else {
        SDL_SetRenderDrawColor(_renderer, c.r, c.g, c.b, 255);
        SDL_RenderClear(_renderer);
    }
    // The world reaches past the canvas's edges; the bars stay clean.
    ClearClip();
}

void SdlPainter::SetClip(float x, float y, float w, float h) {
    Flush();
    const float s = _viewport.scale;
    const SDL_Rect canvas{_viewport.x, _viewport.y, _viewport.width, _viewport.height};
    const int left = static_cast<int>(std::floor(_viewport.x + x * s));
    const int top = static_cast<int>(std::floor(_viewport.y + y * s));
    const SDL_Rect box{left, top, static_cast<int>(std::ceil(_viewport.x + (x + w) * s)) - left,
                       static_cast<int>(std::ceil(_viewport.y + (y + h) * s)) - top};
    SDL_Rect clip{};
    if (!SDL_IntersectRect(&canvas, &box, &clip)) clip = {canvas.x, canvas.y, 0, 0};
    SDL_RenderSetClipRect(_renderer, &clip);
}

void SdlPainter::ClearClip() {
    Flush();
    const SDL_Rect canvas{_viewport.x, _viewport.y, _viewport.width, _viewport.height};
    SDL_RenderSetClipRect(_renderer, &canvas);
}

void SdlPainter::FillRect(float x, float y, float w, float h, const Color& color) {
    Flush();
    const SDL_Color c = ToSdl(color);
    if (c.a == 0) return;
    SDL_SetRenderDrawColor(_renderer, c.r, c.g, c.b, c.a);
    const float s = _viewport.scale;
    const SDL_FRect r{_viewport.x + x * s, _viewport.y + y * s, w * s, h * s};
    // SDL's software renderer blends a fill through its generic per-pixel path (a dimmed screen
    // behind a window cost milliseconds); the same pixels it would cover are blended here.
    if (_software && c.a < 255) {
        BlendIntoTarget({static_cast<int>(r.x), static_cast<int>(r.y), std::max(static_cast<int>(r.w), 1),
                         std::max(static_cast<int>(r.h), 1)},
                        c);
        return;
    }
    // Opaque fills need no blending, which the software renderer does pixel by pixel.
    if (c.a == 255) SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_NONE);
    SDL_RenderFillRectF(_renderer, &r);
    if (c.a == 255) SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_BLEND);
}

void SdlPainter::FillTargetRect(const SDL_FRect& r, const SDL_Color& c) {
    Flush();
    // The pixels the renderer's two triangles of the box would cover: it cuts the corners to whole
    // pixels and fills the pixels whose centres lie inside, so boxes meet the triangles beside
    // them without seams.
    const int x0 = static_cast<int>(r.x), y0 = static_cast<int>(r.y);
    const int x1 = static_cast<int>(r.x + r.w), y1 = static_cast<int>(r.y + r.h);
    if (x1 <= x0 || y1 <= y0) return;
    const SDL_Rect area{x0, y0, x1 - x0, y1 - y0};
    if (_software && c.a < 255) return BlendIntoTarget(area, c);
    SDL_SetRenderDrawColor(_renderer, c.r, c.g, c.b, c.a);
    if (c.a == 255) SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_NONE);
    SDL_RenderFillRect(_renderer, &area);
    if (c.a == 255) SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_BLEND);
}

void SdlPainter::FillPolygon(const std::vector<PaintPoint>& points, const Color& color) {
    const int n = static_cast<int>(points.size());
    if (n < 3) return;
    const SDL_Color c = ToSdl(color);
    if (c.a == 0) return;
    const float s = _viewport.scale;
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    int top = 0;
    for (int i = 0; i < n; ++i) {
        const PaintPoint& p = points[static_cast<std::size_t>(i)];
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        if (p.y < y0) y0 = p.y, top = i;
        y1 = std::max(y1, p.y);
    }
    const float vx = static_cast<float>(_viewport.x), vy = static_cast<float>(_viewport.y);
    // Shapes off the target cost the renderer their setup all the same.
    if (_targetWidth > 0 && (vx + x1 * s <= 0.f || vy + y1 * s <= 0.f || vx + x0 * s >= _targetWidth ||
                             vy + y0 * s >= _targetHeight))
        return;
    // An axis-aligned box is one rect fill, not two triangles that each walk the whole box.
    if (n == 4) {
        const PaintPoint &a = points[0], &b = points[1], &p = points[2], &d = points[3];
        const bool box = (a.y == b.y && b.x == p.x && p.y == d.y && d.x == a.x) ||
                         (a.x == b.x && b.y == p.y && p.x == d.x && d.y == a.y);
        if (box) {
            FillTargetRect({vx + x0 * s, vy + y0 * s, (x1 - x0) * s, (y1 - y0) * s}, c);
            return;
        }
    }
    // Shapes in a row go to the renderer as one batch, opaque ones without blending: the software
    // renderer pays per call and per blended pixel.
    const bool opaque = c.a == 255;
    if (!_batchVertices.empty() && opaque != _batchOpaque) Flush();
    _batchOpaque = opaque;
    const int first = static_cast<int>(_batchVertices.size());
    for (const auto& p : points)
        _batchVertices.push_back(SDL_Vertex{{vx + p.x * s, vy + p.y * s}, c, {0.f, 0.f}});
    // A strip zigzagging down from the top point: the renderer walks each triangle's bounding
    // box, and a fan from one point makes long thin triangles with large boxes.
    int lo = (top + 1) % n, hi = (top + n - 1) % n;
    auto triangle = [&](int i, int j, int k) {
        _batchIndices.push_back(first + i);
        _batchIndices.push_back(first + j);
        _batchIndices.push_back(first + k);
    };
    triangle(top, lo, hi);
    for (int k = 3; k < n; ++k) {
        if (k % 2) {
            const int next = (lo + 1) % n;
            triangle(lo, next, hi);
            lo = next;
        } else {
            const int next = (hi + n - 1) % n;
            triangle(lo, next, hi);
            hi = next;
        }
    }
}

void SdlPainter::Flush() {
    if (_batchVertices.empty()) return;
    if (_batchOpaque) SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_NONE);
    SDL_RenderGeometry(_renderer, nullptr, _batchVertices.data(), static_cast<int>(_batchVertices.size()),
                       _batchIndices.data(), static_cast<int>(_batchIndices.size()));
    if (_batchOpaque) SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_BLEND);
    _batchVertices.clear();
    _batchIndices.clear();
}

void SdlPainter::DrawText(const std::string& text, float x, float y, float w, float h, float size,
                          const Color& color, int align) {
    const SDL_Color c = ToSdl(color);
    if (text.empty() || c.a == 0) return;
    Flush();
    const float s = _viewport.scale;
    // Glyphs are rasterised at the window's pixel size, so text stays sharp when scaled up.
    const int maxWidth = static_cast<int>(w * s);
    const int pixelSize =
        FittedSize(text, std::max(MinPixelSize, static_cast<int>(std::lround(size * s))), maxWidth);
    TTF_Font* font = FontAt(pixelSize).font;
    const std::vector<std::string>& lines = Wrapped(text, pixelSize, maxWidth).lines;
    const float lineHeight = static_cast<float>(TTF_FontLineSkip(font));
    const float blockHeight = lineHeight * static_cast<float>(lines.size());
    float top = _viewport.y + y * s + (h * s - blockHeight) / 2.f;
    for (const auto& line : lines) {
        const Line& rendered = Render(line, pixelSize);
        if (rendered.texture) {
            float left = _viewport.x + x * s;
            if (align == 1) left += (w * s - rendered.width) / 2.f;
            if (align == 2) left += w * s - rendered.width;
            SDL_SetTextureColorMod(rendered.texture, c.r, c.g, c.b);
            SDL_SetTextureAlphaMod(rendered.texture, c.a);
            const SDL_FRect dst{std::round(left), std::round(top), static_cast<float>(rendered.width),
                                static_cast<float>(rendered.height)};
            SDL_RenderCopyF(_renderer, rendered.texture, nullptr, &dst);
        }
        top += lineHeight;
    }
}

void SdlPainter::SetSoftwareTarget(SDL_Surface* surface) {
    PixelLayout layout;
    if (surface && surface->format->BytesPerPixel == 4) {
        const SDL_PixelFormat& f = *surface->format;
        layout = {f.Rshift, f.Gshift, f.Bshift, f.Amask ? f.Ashift : -1};
    } else {
        surface = nullptr;
    }
    if (surface != _software || !(layout == _softwareLayout)) {
        // Pictures made for another target are of no use now.
        while (!_pictures.empty()) DropPicture(_pictures.begin());
    }
    _software = surface;
    _softwareLayout = layout;
}

void SdlPainter::DropPicture(std::unordered_map<std::string, Picture>::iterator it) {
    _pictureBytes -= it->second.bytes;
    if (it->second.texture) SDL_DestroyTexture(it->second.texture);
    _pictureLru.erase(it->second.position);
    _pictures.erase(it);
}

bool SdlPainter::WritableBox(const SDL_Rect& area, SDL_Rect& box) {
    // What the renderer has queued lands first; the pixels written past it keep its clip box (a
    // scrolled list, a field) and the target's edges.
    SDL_RenderFlush(_renderer);
    const SDL_Rect target{0, 0, _software->w, _software->h};
    if (!SDL_IntersectRect(&area, &target, &box)) return false;
    if (!SDL_RenderIsClipEnabled(_renderer)) return true;
    SDL_Rect clip{};
    SDL_RenderGetClipRect(_renderer, &clip);
    const SDL_Rect inside = box;
    return SDL_IntersectRect(&inside, &clip, &box);
}

void SdlPainter::BlendIntoTarget(const SDL_Rect& area, const SDL_Color& c) {
    SDL_Rect box{};
    if (!WritableBox(area, box)) return;
    if (SDL_MUSTLOCK(_software)) SDL_LockSurface(_software);
    BlendBox(static_cast<std::uint8_t*>(_software->pixels), _software->pitch, _softwareLayout,
             {c.r, c.g, c.b, c.a}, box.x, box.y, box.x + box.w, box.y + box.h);
    if (SDL_MUSTLOCK(_software)) SDL_UnlockSurface(_software);
}

bool SdlPainter::CopyPicture(const Picture& picture, float x, float y, float w, float h) {
    Flush();
    const float s = _viewport.scale;
    const float dx = _viewport.x + x * s, dy = _viewport.y + y * s;
    const bool ownSize = std::abs(w * s - static_cast<float>(picture.width)) < 0.01f &&
                         std::abs(h * s - static_cast<float>(picture.height)) < 0.01f;
    const int left = static_cast<int>(std::lround(dx)), top = static_cast<int>(std::lround(dy));
    if (picture.spans) {
        if (!ownSize) return false;
        // Within the viewport.
        const SDL_Rect canvas{_viewport.x, _viewport.y, _viewport.width, _viewport.height};
        SDL_Rect box{};
        if (!WritableBox(canvas, box)) return true;
        if (SDL_MUSTLOCK(_software)) SDL_LockSurface(_software);
        picture.spans->Draw(static_cast<std::uint8_t*>(_software->pixels), _software->pitch, left, top, box.x,
                            box.y, box.x + box.w, box.y + box.h);
        if (SDL_MUSTLOCK(_software)) SDL_UnlockSurface(_software);
        return true;
    }
    // At its own size a picture is copied pixel for pixel, at whole pixels.
    if (ownSize) {
        const SDL_Rect dst{left, top, picture.width, picture.height};
        SDL_RenderCopy(_renderer, picture.texture, nullptr, &dst);
        return true;
    }
    const SDL_FRect dst{dx, dy, w * s, h * s};
    SDL_RenderCopyF(_renderer, picture.texture, nullptr, &dst);
    return true;
}

bool SdlPainter::DrawKept(const std::string& key, float x, float y, float w, float h) {
    auto it = _pictures.find(key);
    if (it == _pictures.end()) return false;
    _pictureLru.splice(_pictureLru.begin(), _pictureLru, it->second.position);
    return CopyPicture(it->second, x, y, w, h);
}

void SdlPainter::DrawPicture(const std::string& key, const RgbaImage& image, float x, float y, float w,
                             float h) {
    if (image.width <= 0 || image.height <= 0) return;
    if (auto it = _pictures.find(key); it != _pictures.end()) {
        if (DrawKept(key, x, y, w, h)) return;
        DropPicture(it);  // kept in a form that cannot be drawn over this box
    }
    Picture picture;
    picture.width = image.width;
    picture.height = image.height;
    const float s = _viewport.scale;
    if (_software && std::abs(w * s - static_cast<float>(image.width)) < 0.01f &&
        std::abs(h * s - static_cast<float>(image.height)) < 0.01f) {
        picture.spans = std::make_unique<SpanPicture>(image, _softwareLayout);
        picture.bytes = picture.spans->bytes();
    } else {
        picture.texture = SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC,
                                            image.width, image.height);
        if (!picture.texture) return;
        SDL_UpdateTexture(picture.texture, nullptr, image.pixels.data(), image.width * 4);
        SDL_SetTextureBlendMode(picture.texture, SDL_BLENDMODE_BLEND);
        picture.bytes = static_cast<std::size_t>(image.width) * image.height * 4;
    }
    // Within the budget, the least recently drawn go first.
    while (!_pictureLru.empty() && _pictureBytes + picture.bytes > MaxPictureBytes) {
        DropPicture(_pictures.find(*_pictureLru.back()));
        ++_picturesDropped;
    }
    _pictureBytes += picture.bytes;
    auto placed = _pictures.emplace(key, std::move(picture)).first;
    _pictureLru.push_front(&placed->first);
    placed->second.position = _pictureLru.begin();
    CopyPicture(placed->second, x, y, w, h);
}

int SdlPainter::LineWidth(const std::string& line, int pixelSize) {
    int width = 0;
    for (const auto& run : FontAt(pixelSize).Runs(line)) {
        int w = 0, h = 0;
        TTF_SizeUTF8(run.font, run.text.c_str(), &w, &h);
        width += w;
    }
    return width;
}

float SdlPainter::TextWidth(const std::string& text, float size) {
    const float s = _viewport.scale > 0.f ? _viewport.scale : 1.f;
    const int pixelSize = std::max(MinPixelSize, static_cast<int>(std::lround(size * s)));
    return static_cast<float>(LineWidth(text, pixelSize)) / s;
}

}  // namespace engine
