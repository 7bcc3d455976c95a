/*
 * Gives a test a surface in memory, a software renderer that draws into it and a painter on that
 * renderer, and reads the result back as bytes. Members are initialized in the order they are
 * declared, so the surface must stay above the renderer that is created from it.
 */
#pragma once

#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/render/Canvas.h"
#include "platform/render/SdlPainter.h"

namespace testing_support {

// A 1280x720 software surface with the engine's painter on it.
constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct Offscreen {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 1280, 720, 32, SDL_PIXELFORMAT_ABGR8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    std::unique_ptr<engine::SdlPainter> painter;
    // straight: kept pictures composited into the surface's pixels, not copied as textures.
    explicit Offscreen(bool straight = true) {
        painter = std::make_unique<engine::SdlPainter>(renderer, kFont);
        painter->SetViewport(engine::Canvas::Fit(1280, 720));
        if (straight) painter->SetSoftwareTarget(surface);
    }
    ~Offscreen() {
        // Left to its own destructor, the painter would go only after this body, when its renderer
        // no longer exists.
        painter.reset();
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    std::vector<std::uint8_t> Pixels() const {
        std::vector<std::uint8_t> out(static_cast<std::size_t>(surface->w) * surface->h * 4);
        // Copies row by row because the pitch may be larger than the 1280 * 4 = 5120 bytes a row
        // needs; the result has no padding.
        for (int y = 0; y < surface->h; ++y)
            std::memcpy(out.data() + static_cast<std::size_t>(y) * surface->w * 4,
                        static_cast<const std::uint8_t*>(surface->pixels) +
                            static_cast<std::size_t>(y) * surface->pitch,
                        static_cast<std::size_t>(surface->w) * 4);
        return out;
    }
};

}  // namespace testing_support
