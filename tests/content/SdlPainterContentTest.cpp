// The software painter's picture cache on the game's own scenes: pictures drawn from the cache
// look as the shapes drawn one by one, translucent parts included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/render/SceneDrawer.h"
#include "support/Offscreen.h"
#include "support/TestRuntime.h"

namespace {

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
        testing_support::Offscreen target(straight);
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

}  // namespace
