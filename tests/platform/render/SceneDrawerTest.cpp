#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/animation/ParticleBurst.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/render/Camera.h"
#include "platform/render/Painter.h"
#include "platform/render/RenderTypes.h"
#include "platform/render/SceneDrawer.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "support/EngineRuntime.h"
#include "support/RecordingPainter.h"

namespace {

using testing_support::PaintPoint;

// Two sprites of the engine's own: a cloud-like slab, and a disc wide enough on screen to need
// many corners to look round.
std::shared_ptr<engine::Content> SpriteContent() {
    auto types = testing_support::EngineTypes();
    engine::RegisterRenderTypes(*types);
    auto content = std::make_shared<engine::Content>(types);
    engine::Sprite& slab = content->sprites().Add("Slab");
    slab.width = 2.f;
    slab.height = 1.f;
    engine::SpriteShape rect;
    rect.kind = engine::SpriteShape::Kind::Rect;
    rect.fill = {1.f, 1.f, 1.f, 0.5f};
    rect.min = {0.f, 0.f};
    rect.max = {2.f, 1.f};
    slab.shapes = {rect};
    engine::Sprite& disc = content->sprites().Add("Disc");
    disc.width = disc.height = 2.f;
    engine::SpriteShape circle;
    circle.kind = engine::SpriteShape::Kind::Circle;
    circle.fill = {1.f, 1.f, 0.8f, 1.f};
    circle.center = {1.f, 1.f};
    circle.radius = 1.f;
    disc.shapes = {circle};
    return content;
}

struct Drawn {
    std::unique_ptr<engine::Runtime> rt = testing_support::MakeRuntime(SpriteContent());
    testing_support::RecordingPainter painter;

    engine::GameObject& Sprite(const std::string& sprite) {
        engine::GameObject& o = rt->CreateObject("Shown");
        o.AddComponent<engine::SpriteRenderer>().sprite = sprite;
        return o;
    }
    void Draw() {
        engine::SceneDrawer drawer(painter);
        drawer.Draw(*rt, nullptr, "");
    }
};

// A sprite is stretched by its object's scale and narrows edge-on as it spins, and a large
// circle gets enough corners to look round at its size on screen.
TEST(SceneDrawer, SpritesFollowTheirObjectsScaleAndSpin) {
    const auto box = [](const engine::Vec3& scale, const engine::Vec3& euler) {
        Drawn d;
        engine::GameObject& o = d.Sprite("Slab");
        o.SetLocalScale(scale);
        o.SetLocalRotation(engine::Quat::FromEuler(euler));
        d.Draw();
        return d.painter.Bounds();
    };
    const auto plain = box({1, 1, 1}, {});
    const auto wide = box({6, 1.5f, 1}, {});
    EXPECT_NEAR(wide.width() / plain.width(), 6.f, 0.05f);
    EXPECT_NEAR(wide.height() / plain.height(), 1.5f, 0.05f);
    const auto edgeOn = box({1, 1, 1}, {0, 90, 0});
    EXPECT_LT(edgeOn.width(), 1.f);
    EXPECT_NEAR(edgeOn.height(), plain.height(), 0.5f);
    const auto halfTurned = box({1, 1, 1}, {0, 60, 0});
    EXPECT_NEAR(halfTurned.width() / plain.width(), 0.5f, 0.02f);

    Drawn big;
    big.Sprite("Disc");  // a circle over a hundred pixels across
    big.Draw();
    const auto most = std::max_element(big.painter.polygons.begin(), big.painter.polygons.end(),
                                       [](const auto& a, const auto& b) { return a.size() < b.size(); });
    ASSERT_NE(most, big.painter.polygons.end());
    EXPECT_GT(most->size(), 40u);
}

// A burst shows its particles flying out while it lasts, and nothing once it is over.
TEST(SceneDrawer, ParticleBurstsDrawTheirParticlesWhileTheyLast) {
    Drawn d;
    engine::GameObject& o = d.rt->CreateObject("Burst");
    auto& burst = o.AddComponent<engine::ParticleBurst>();
    burst.count = 10;
    burst.lifetime = 1.f;
    burst.age = 0.f;
    d.Draw();
    ASSERT_EQ(d.painter.rects.size(), 10u);
    const float startX = d.painter.rects[3].x;
    d.painter.rects.clear();
    burst.age = 0.5f;
    d.Draw();
    ASSERT_EQ(d.painter.rects.size(), 10u);
    EXPECT_NE(d.painter.rects[3].x, startX);
    d.painter.rects.clear();
    burst.age = 1.f;
    d.Draw();
    EXPECT_TRUE(d.painter.rects.empty());
}

}  // namespace

// The camera's shake moves the drawn world by its pixels; a hold draws everything where it was
// when the hold began, however the objects and the camera move meanwhile.
TEST(SceneDrawer, TheCameraShakesAndHoldsOnlyThePicture) {
    Drawn d;
    engine::GameObject& cam = d.rt->CreateObject("Cam");
    auto& camera = cam.AddComponent<engine::Camera>();
    engine::GameObject& o = d.Sprite("Slab");
    engine::SceneDrawer drawer(d.painter);
    const auto draw = [&] {
        d.painter.polygons.clear();
        drawer.Draw(*d.rt, nullptr, "");
        return d.painter.Bounds();
    };
    const auto still = draw();
    camera.shakeX = 5.f;
    camera.shakeY = 3.f;
    const auto shaken = draw();
    EXPECT_NEAR(shaken.x0 - still.x0, 5.f, 0.01f);
    EXPECT_NEAR(shaken.y0 - still.y0, -3.f, 0.01f) << "y up on the canvas";
    camera.shakeX = camera.shakeY = 0.f;

    camera.hold = true;
    draw();
    o.SetLocalPosition({2.f, 1.f, 0.f});
    cam.SetLocalPosition({-1.f, 0.f, 0.f});
    const auto held = draw();
    EXPECT_NEAR(held.x0, still.x0, 0.01f);
    EXPECT_NEAR(held.y0, still.y0, 0.01f);
    camera.hold = false;
    const auto after = draw();
    EXPECT_NEAR(after.x0 - still.x0, 3.f * camera.pixelsPerUnit, 0.05f);
    EXPECT_NEAR(after.y0 - still.y0, -1.f * camera.pixelsPerUnit, 0.05f);
}

// A radial fill draws a ring clockwise from the top up to its share: a quarter lies in the rect's
// top right quarter, the hole stays empty, and a full one goes all round.
TEST(SceneDrawer, ARadialFillDrawsItsShareOfARing) {
    struct Case {
        float fill, hole;
        float x0, y0, x1, y1;  // the bounds expected, in canvas pixels from the rect's centre, y down
    };
    const Case cases[] = {
        {0.25f, 0.5f, 0.f, -50.f, 50.f, 0.f},
        {0.5f, 0.f, 0.f, -50.f, 50.f, 50.f},
        {1.f, 0.8f, -50.f, -50.f, 50.f, 50.f},
    };
    for (const Case& c : cases) {
        Drawn d;
        engine::GameObject& o = d.rt->CreateObject("Ring");
        auto& rect = o.AddComponent<engine::RectTransform>();
        rect.anchor = {0.f, 0.f};
        rect.pivot = {0.5f, 0.5f};
        rect.size = {100.f, 100.f};
        rect.offset = {300.f, 200.f};  // the centre, y up
        auto& image = o.AddComponent<engine::Image>();
        image.radialFill = true;
        image.radialHole = c.hole;
        image.fillAmount = c.fill;
        d.Draw();
        const float cx = 300.f, cy = 720.f - 200.f;
        const auto box = d.painter.Bounds();
        EXPECT_NEAR(box.x0 - cx, c.x0, 1.f) << c.fill;
        EXPECT_NEAR(box.y0 - cy, c.y0, 1.f) << c.fill;
        EXPECT_NEAR(box.x1 - cx, c.x1, 1.f) << c.fill;
        EXPECT_NEAR(box.y1 - cy, c.y1, 1.f) << c.fill;
        EXPECT_TRUE(d.painter.rects.empty()) << "no bar";
        float nearest = 1e9f;
        for (const auto& poly : d.painter.polygons)
            for (const PaintPoint& p : poly) nearest = std::min(nearest, std::hypot(p.x - cx, p.y - cy));
        EXPECT_NEAR(nearest, 50.f * c.hole, 0.5f) << c.fill;
    }
}
