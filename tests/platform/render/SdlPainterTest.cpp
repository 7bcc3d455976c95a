// The software painter: span fills keep straight alpha, translucent boxes blend as SDL's renderer
// blends them, and the kept pictures stay within their byte budget.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/render/Canvas.h"
#include "platform/render/SceneDrawer.h"
#include "platform/render/SdlPainter.h"
#include "platform/render/SpanFill.h"
#include "support/Offscreen.h"

namespace {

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

// Translucent boxes written straight into the software target cover the pixels SDL's renderer
// would and blend them alike (within a unit per channel), inside the clip box only; an empty clip
// box lets nothing through.
TEST(SdlPainter, TranslucentBoxesBlendAsTheRendererDoes) {
    testing_support::Offscreen own(true), sdl(false);
    const engine::Color ink{0.9f, 0.3f, 0.1f, 0.35f}, veil{0.f, 0.f, 0.05f, 0.6f};
    for (testing_support::Offscreen* t : {&own, &sdl}) {
        engine::SdlPainter& p = *t->painter;
        p.Clear({0.2f, 0.5f, 0.7f, 1.f});
        p.ClearClip();
        p.FillRect(10.4f, 20.6f, 100.7f, 50.2f, ink);
        p.FillRect(-30.f, 700.f, 60.f, 60.f, ink);  // past the target's edges
        const std::vector<engine::PaintPoint> quad{
            {300.f, 100.f}, {420.f, 100.f}, {420.f, 160.f}, {300.f, 160.f}};
        p.FillPolygon(quad, veil);  // an axis-aligned quad, filled as a box
        p.SetClip(600.f, 300.f, 50.f, 50.f);
        p.FillRect(580.f, 280.f, 200.f, 200.f, veil);
        p.SetClip(900.f, 300.f, 0.f, 0.f);
        p.FillRect(880.f, 280.f, 200.f, 200.f, ink);
        p.ClearClip();
        p.Flush();
        SDL_RenderFlush(t->renderer);
    }
    const std::vector<std::uint8_t> a = own.Pixels(), b = sdl.Pixels();
    ASSERT_EQ(a.size(), b.size());
    int worst = 0, changed = 0;
    for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
    for (std::size_t i = 0; i < a.size(); i += 4) changed += a[i] != 51 || a[i + 1] != 128 || a[i + 2] != 179;
    EXPECT_LE(worst, 1);
    // The boxes' pixels: 100 x 50, 30 x 20 at the corner, 120 x 60 and the 50 x 50 clip box.
    EXPECT_EQ(changed, 100 * 50 + 30 * 20 + 120 * 60 + 50 * 50);
}

// Kept pictures stay within the painter's byte budget, dropping the least recently drawn; a
// dropped one is drawn again from its image when asked.
TEST(SdlPainter, KeptPicturesStayWithinTheirBudget) {
    for (bool straight : {true, false}) {
        SCOPED_TRACE(straight ? "into the surface" : "as textures");
        testing_support::Offscreen target(straight);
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
