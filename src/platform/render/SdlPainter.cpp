#include "platform/render/SdlPainter.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace engine {

namespace {

constexpr std::size_t MaxCachedLines = 512;

SDL_Color ToSdl(const Color& c) {
    auto byte = [](float v) { return static_cast<Uint8>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); };
    return SDL_Color{byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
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
    for (auto& [key, texture] : _pictures) SDL_DestroyTexture(texture);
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

const std::vector<std::string>& SdlPainter::Wrapped(const std::string& text, int pixelSize, int maxWidth) {
    const std::string key = std::to_string(pixelSize) + '\x1f' + std::to_string(maxWidth) + '\x1f' + text;
    if (auto it = _wrapped.find(key); it != _wrapped.end()) return it->second;
    if (_wrapped.size() >= MaxCachedLines) _wrapped.clear();
    // Lines break at '\n' and, where a line is wider than the box, between words.
    std::vector<std::string> lines;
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
    return _wrapped.emplace(key, std::move(lines)).first->second;
}

void SdlPainter::Clear(const Color& color) {
    Flush();
    const SDL_Color c = ToSdl(color);
    SDL_RenderSetViewport(_renderer, nullptr);
    SDL_RenderSetClipRect(_renderer, nullptr);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(_renderer, &w, &h);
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
    // Opaque fills need no blending, which the software renderer does pixel by pixel.
    if (c.a == 255) SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_NONE);
    SDL_RenderFillRectF(_renderer, &r);
    if (c.a == 255) SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_BLEND);
}

void SdlPainter::FillPolygon(const std::vector<PaintPoint>& points, const Color& color) {
    if (points.size() < 3) return;
    const SDL_Color c = ToSdl(color);
    if (c.a == 0) return;
    // Shapes in a row go to the renderer as one batch, opaque ones without blending: the software
    // renderer pays per call and per blended pixel.
    const bool opaque = c.a == 255;
    if (!_batchVertices.empty() && opaque != _batchOpaque) Flush();
    _batchOpaque = opaque;
    const float s = _viewport.scale;
    const int first = static_cast<int>(_batchVertices.size());
    for (const auto& p : points)
        _batchVertices.push_back(SDL_Vertex{{_viewport.x + p.x * s, _viewport.y + p.y * s}, c, {0.f, 0.f}});
    for (int i = 1; i + 1 < static_cast<int>(points.size()); ++i) {
        _batchIndices.push_back(first);
        _batchIndices.push_back(first + i);
        _batchIndices.push_back(first + i + 1);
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
    const int pixelSize = std::max(6, static_cast<int>(std::lround(size * s)));
    TTF_Font* font = FontAt(pixelSize).font;
    const std::vector<std::string>& lines = Wrapped(text, pixelSize, static_cast<int>(w * s));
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

void SdlPainter::DrawPicture(const std::string& key, const RgbaImage& image, float x, float y, float w,
                             float h) {
    if (image.width <= 0 || image.height <= 0) return;
    Flush();
    auto it = _pictures.find(key);
    if (it == _pictures.end()) {
        // A few pictures at most (the promotion's); an unbounded set would be a leak.
        if (_pictures.size() >= 8) {
            for (auto& [k, texture] : _pictures) SDL_DestroyTexture(texture);
            _pictures.clear();
        }
        SDL_Texture* texture = SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_ABGR8888,
                                                 SDL_TEXTUREACCESS_STATIC, image.width, image.height);
        if (!texture) return;
        SDL_UpdateTexture(texture, nullptr, image.pixels.data(), image.width * 4);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        it = _pictures.emplace(key, texture).first;
    }
    const float s = _viewport.scale;
    const SDL_FRect dst{_viewport.x + x * s, _viewport.y + y * s, w * s, h * s};
    SDL_RenderCopyF(_renderer, it->second, nullptr, &dst);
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
    const int pixelSize = std::max(6, static_cast<int>(std::lround(size * s)));
    return static_cast<float>(LineWidth(text, pixelSize)) / s;
}

}  // namespace engine
