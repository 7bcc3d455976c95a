// The software painter's caches: pictures drawn from the cache look as the shapes drawn one by one,
// translucent parts included, and the kept pictures stay within their byte budget.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/render/Canvas.h"
#include "platform/render/SceneDrawer.h"
#include "platform/render/SdlPainter.h"
#include "platform/render/SpanFill.h"
#include "support/TestRuntime.h"

namespace {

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
        painter.reset();
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    std::vector<std::uint8_t> Pixels() const {
        std::vector<std::uint8_t> out(static_cast<std::size_t>(surface->w) * surface->h * 4);
        for (int y = 0; y < surface->h; ++y)
            std::memcpy(out.data() + static_cast<std::size_t>(y) * surface->w * 4,
                        static_cast<const std::uint8_t*>(surface->pixels) +
                            static_cast<std::size_t>(y) * surface->pitch,
                        static_cast<std::size_t>(surface->w) * 4);
        return out;
    }
};

// How two frames differ: pixels off by more than a rounding step, and the worst 16x16 block's
// share of them (a shifted figure or a darkened cloud fills whole blocks, moved edges do not).
struct Difference {
    double pixels = 0.;
    double worstBlock = 0.;
};
Difference Compare(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    constexpr int W = 1280, H = 720, B = 16;
    std::vector<int> blocks((W / B) * (H / B), 0);
    int differing = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * W + x) * 4;
            int worst = 0;
            for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(a[i + c] - b[i + c]));
            if (worst <= 6) continue;
            ++differing;
            ++blocks[(y / B) * (W / B) + x / B];
        }
    Difference d;
    d.pixels = static_cast<double>(differing) / (W * H);
    for (int n : blocks) d.worstBlock = std::max(d.worstBlock, static_cast<double>(n) / (B * B));
    return d;
}

// Figures (enemies round the player, mid-swing) and unrotated scenery (hills, translucent clouds)
// drawn from kept pictures match the frame drawn shape by shape, up to pixels along the edges,
// whether the pictures are textures or composited straight into the target.
TEST(SdlPainter, CachedPicturesLookAsTheShapesDrawnOneByOne) {
    for (const auto& [scene, straight] :
         {std::pair{"ArcEndlessSkeletons", true}, std::pair{"Level6Zombies", true},
          std::pair{"Level9Wolves", true}, std::pair{"Level9Wolves", false}}) {
        SCOPED_TRACE(std::string(scene) + (straight ? " into the surface" : " as textures"));
        auto rt = testing_support::MakeRuntime(testing_support::GameContent());
        for (int kind = 0; kind < 4; ++kind) rt->prefs().SetInt("HighestLevel" + std::to_string(kind), 1);
        rt->LoadScene(scene);
        rt->FlushSceneLoad();
        for (int i = 0; i < 40; ++i) rt->Step(1.f / 60.f);
        Offscreen target(straight);
        engine::SceneDrawer drawer(*target.painter);
        drawer.Draw(*rt, nullptr, {});  // first sight: shapes one by one
        const auto direct = target.Pixels();
        drawer.Draw(*rt, nullptr, {});  // seen again: cached
        drawer.Draw(*rt, nullptr, {});  // from the cache
        const auto cached = target.Pixels();
        EXPECT_GT(drawer.cacheCounters().hits, 3u);
        EXPECT_GT(target.painter->keptCounters().pictures, 3u);
        const Difference d = Compare(direct, cached);
        EXPECT_LT(d.pixels, 0.004) << "share of pixels that moved";
        EXPECT_LT(d.worstBlock, 0.25) << "a region drawn differently";
    }
}

// A translucent shape over a transparent picture keeps its own colour, so copying the picture
// over a scene blends it as drawing the shape there would; a second shape over it composites.
TEST(SdlPainter, SpanFillKeepsStraightAlpha) {
    engine::RgbaImage image;
    image.width = image.height = 8;
    image.pixels.assign(8 * 8 * 4, 0);
    const engine::PaintPoint box[] = {{0.f, 0.f}, {8.f, 0.f}, {8.f, 8.f}, {0.f, 8.f}};
    engine::FillConvexSpans(image, box, 4, {1.f, 0.5f, 0.f, 0.5f});
    EXPECT_EQ(image.pixels[0], 255);
    EXPECT_EQ(image.pixels[1], 128);
    EXPECT_EQ(image.pixels[3], 128);
    // Half-covered by white at half alpha: alpha 0.75, colour the mean weighted by coverage.
    const engine::PaintPoint left[] = {{0.f, 0.f}, {4.f, 0.f}, {4.f, 8.f}, {0.f, 8.f}};
    engine::FillConvexSpans(image, left, 4, {1.f, 1.f, 1.f, 0.5f});
    EXPECT_NEAR(image.pixels[3], 191.5, 1.);
    EXPECT_NEAR(image.pixels[1], (255 * 0.5 + 128 * 0.25) / 0.75, 1.5);
    EXPECT_EQ(image.pixels[4 * 4 + 3], 128) << "a pixel right of the edge is not covered";
    // Pixels whose centres lie inside a triangle, none beyond it.
    engine::RgbaImage tri;
    tri.width = tri.height = 4;
    tri.pixels.assign(4 * 4 * 4, 0);
    const engine::PaintPoint t[] = {{0.f, 0.f}, {4.f, 0.f}, {0.f, 4.f}};
    engine::FillConvexSpans(tri, t, 3, {0.f, 0.f, 0.f, 1.f});
    int covered = 0;
    for (int i = 0; i < 16; ++i) covered += tri.pixels[static_cast<std::size_t>(i) * 4 + 3] == 255;
    EXPECT_EQ(covered, 6);  // 3 + 2 + 1 + 0 rows
}

// Kept pictures stay within the painter's byte budget, dropping the least recently drawn; a
// dropped one is drawn again from its image when asked.
TEST(SdlPainter, KeptPicturesStayWithinTheirBudget) {
    for (bool straight : {true, false}) {
        SCOPED_TRACE(straight ? "into the surface" : "as textures");
        Offscreen target(straight);
        engine::RgbaImage image;
        image.width = image.height = 512;
        image.pixels.assign(512 * 512 * 4, 200);
        target.painter->DrawPicture("p0", image, 0.f, 0.f, 512.f, 512.f);
        const std::size_t each = target.painter->keptCounters().bytes;
        ASSERT_GE(each, 512u * 512u * 4u);
        const std::size_t fits = engine::SdlPainter::MaxPictureBytes / each;
        for (std::size_t i = 1; i < fits + 5; ++i) {
            target.painter->DrawPicture("p" + std::to_string(i), image, 0.f, 0.f, 512.f, 512.f);
            if (i + 1 == fits) {
                EXPECT_TRUE(target.painter->DrawKept("p0", 0.f, 0.f, 512.f, 512.f));
            }
        }
        const auto kept = target.painter->keptCounters();
        EXPECT_LE(kept.bytes, engine::SdlPainter::MaxPictureBytes);
        EXPECT_EQ(kept.pictures, fits);
        EXPECT_EQ(kept.dropped, 5u);
        EXPECT_TRUE(target.painter->DrawKept("p0", 0.f, 0.f, 512.f, 512.f)) << "drawn recently, so kept";
        EXPECT_FALSE(target.painter->DrawKept("p1", 0.f, 0.f, 512.f, 512.f)) << "the oldest is dropped";
    }
}

}  // namespace
