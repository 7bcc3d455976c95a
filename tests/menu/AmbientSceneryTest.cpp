#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "menu/Clouding.h"
#include "menu/CoinBlaster.h"
#include "menu/Rotate.h"
#include "menu/RotateObjects.h"
#include "menu/Waterfall.h"
#include "platform/core/Content.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "support/TestRuntime.h"

using engine::GameObject;
using engine::Runtime;
using engine::Value;
using engine::Vec3;

namespace {

constexpr float kFrame = 1.f / 60;

void SetField(engine::Template::ComponentDesc& desc, const char* name, Value v) {
    desc.fields.emplace_back(desc.type->FindField(name), std::move(v));
}

// A cloud strip template whose successor is a copy of itself.
engine::Template& StripTemplate(engine::Content& content, float speed, float spawnX, float maxX, Vec3 start) {
    engine::Template& t = content.AddTemplate("Strip");
    t.nodes.emplace_back();
    t.nodes[0].name = "Strip";
    engine::Template::ComponentDesc desc;
    desc.type = content.types().Find(game::Clouding::TypeName);
    SetField(desc, "speed", Value::Float(speed));
    SetField(desc, "spawnX", Value::Float(spawnX));
    SetField(desc, "maxX", Value::Float(maxX));
    SetField(desc, "start", Value::Vector(start));
    SetField(desc, "clouds", Value::Tmpl(&t));
    t.nodes[0].components.push_back(std::move(desc));
    return t;
}

std::vector<GameObject*> Live(Runtime& rt, const std::string& name) {
    std::vector<GameObject*> out;
    for (GameObject* o : rt.FindAllNamed(name))
        if (!o->destroyed()) out.push_back(o);
    return out;
}

struct CloudWorld {
    std::shared_ptr<engine::Content> content = testing_support::EmptyContent();
    std::unique_ptr<Runtime> rt;
    GameObject* sky = nullptr;

    CloudWorld(float speed, float spawnX, float maxX, Vec3 start, float firstX) {
        const engine::Template& strip = StripTemplate(*content, speed, spawnX, maxX, start);
        rt = testing_support::MakeRuntime(content);
        rt->LoadEmptyScene("Sky");
        sky = &rt->CreateObject("Sky");
        sky->SetPosition({100.f, 50.f, 0.f});
        GameObject* first = rt->Instantiate(strip, sky);
        first->SetLocalPosition({firstX, 0.f, 0.f});
    }
};

TEST(Clouding, DriftsHandsOverToExactlyOneSuccessorAndLeaves) {
    // 6 units a second from local x 0: past spawnX 0.95 in frame 10, past maxX 2.95 in frame 30.
    CloudWorld w(6.f, 0.95f, 2.95f, {-7.f, 42.f, 0.f}, 0.f);
    for (int frame = 1; frame <= 40; ++frame) {
        w.rt->Step(kFrame);
        const auto strips = Live(*w.rt, "Strip");
        if (frame <= 9) {
            ASSERT_EQ(strips.size(), 1u) << frame;
            EXPECT_NEAR(strips[0]->localPosition().x, 0.1f * frame, 1e-4) << frame;
        } else if (frame <= 29) {
            // The successor starts at the world position start under the same parent, and a
            // strip still inside spawnX spawns nothing.
            ASSERT_EQ(strips.size(), 2u) << frame;
            if (frame == 10) {
                EXPECT_EQ(strips[1]->parent(), w.sky);
                EXPECT_NEAR(strips[1]->position().x, -7.f, 1e-4);
                EXPECT_NEAR(strips[1]->position().y, 42.f, 1e-4);
            }
        } else {
            // The first strip has drifted out; its successor goes on alone.
            ASSERT_EQ(strips.size(), 1u) << frame;
            EXPECT_LT(strips[0]->localPosition().x, 0.f);
        }
    }
}

TEST(Clouding, StripBeyondBothLimitsSpawnsAndLeavesInTheSameFrame) {
    CloudWorld w(1.f, 5.f, 8.f, {0.f, 0.f, 0.f}, 20.f);
    w.rt->Step(kFrame);
    const auto strips = Live(*w.rt, "Strip");
    ASSERT_EQ(strips.size(), 1u);
    // The one left is the successor, at start: the world origin.
    EXPECT_EQ(strips[0]->parent(), w.sky);
    EXPECT_NEAR(strips[0]->position().x, 0.f, 1e-4);
    EXPECT_NEAR(strips[0]->position().y, 0.f, 1e-4);
}

struct BlastWorld {
    std::shared_ptr<engine::Content> content = testing_support::EmptyContent();
    std::unique_ptr<Runtime> rt;
    game::CoinBlaster* blaster = nullptr;

    BlastWorld(float timerMin, float timerMax, bool withPlayer) {
        engine::Template& burst = content->AddTemplate("Burst");
        burst.nodes.emplace_back();
        burst.nodes[0].name = "Burst";
        rt = testing_support::MakeRuntime(content);
        rt->LoadEmptyScene("MainMenu");
        if (withPlayer) rt->CreateObject("Player").SetPosition({3.f, 1.f, 0.f});
        blaster = &rt->CreateObject("Blaster").AddComponent<game::CoinBlaster>();
        blaster->coinBurst = &burst;
        blaster->timerInitMin = timerMin;
        blaster->timerInitMax = timerMax;
        blaster->xMin = -2.f;
        blaster->xMax = 2.f;
        blaster->yMin = 0.5f;
        blaster->yMax = 1.5f;
    }
};

TEST(CoinBlaster, FixedPauseBurstsEveryTwoSecondsFromTheFirstFrame) {
    BlastWorld w(2.f, 2.f, true);
    std::vector<int> burstFrames;
    std::size_t seen = 0;
    // Quarter-second frames: bursts in frame 1 (timer 0), then whenever 2 seconds have run down.
    for (int frame = 1; frame <= 20; ++frame) {
        w.rt->Step(0.25f);
        const auto bursts = Live(*w.rt, "Burst");
        if (bursts.size() > seen) burstFrames.push_back(frame);
        for (std::size_t i = seen; i < bursts.size(); ++i) {
            const Vec3 p = bursts[i]->position();
            EXPECT_GE(p.x, 1.f);
            EXPECT_LE(p.x, 5.f);
            EXPECT_GE(p.y, 1.5f);
            EXPECT_LE(p.y, 2.5f);
            EXPECT_EQ(p.z, 0.f);
        }
        seen = bursts.size();
    }
    EXPECT_EQ(burstFrames, (std::vector<int>{1, 9, 17}));
}

TEST(CoinBlaster, NoPlayerNoBurstAndNoCrash) {
    BlastWorld w(0.5f, 1.f, false);
    for (int frame = 0; frame < 120; ++frame) w.rt->Step(kFrame);
    EXPECT_TRUE(Live(*w.rt, "Burst").empty());
    EXPECT_TRUE(w.rt->log().Lines().empty());
}

TEST(Waterfall, StripBelowEndYIsBackAtStartInTheSameFrame) {
    auto rt = testing_support::MakeRuntime(testing_support::EmptyContent());
    rt->LoadEmptyScene("Level3Skeletons");
    GameObject& fall = rt->CreateObject("Waterfall");
    fall.SetPosition({10.f, 0.f, 0.f});
    GameObject& low = rt->CreateObject("Low", &fall);
    GameObject& high = rt->CreateObject("High", &fall);
    low.SetLocalPosition({0.f, 0.25f, 0.f});
    high.SetLocalPosition({0.f, 4.f, 0.f});
    auto& w = fall.AddComponent<game::Waterfall>();
    w.liqs = {low.ref(), high.ref(), engine::ObjectRef{}};
    w.speed = 2.f;  // 0.5 a quarter-second frame; all exact in binary
    w.startPos = {0.f, 5.f, 1.f};
    w.endY = 0.f;

    rt->Step(0.25f);
    EXPECT_EQ(low.localPosition(), (Vec3{0.f, 5.f, 1.f}));
    EXPECT_EQ(high.localPosition().y, 3.5f);
    rt->Step(0.25f);
    EXPECT_EQ(low.localPosition().y, 4.5f);
    // A strip exactly at endY is not below it.
    high.SetLocalPosition({0.f, 0.5f, 0.f});
    rt->Step(0.25f);
    EXPECT_EQ(high.localPosition().y, 0.f);
    rt->Step(0.25f);
    EXPECT_EQ(high.localPosition(), (Vec3{0.f, 5.f, 1.f}));
}

TEST(Rotate, TurnsHalfAroundTheVerticalInOnePointEightSeconds) {
    auto rt = testing_support::MakeRuntime(testing_support::EmptyContent());
    rt->LoadEmptyScene("Level4Mummies");
    GameObject& crystal = rt->CreateObject("Crystal");
    crystal.SetLocalEulerAngles({0.f, 0.f, 30.f});
    crystal.AddComponent<game::Rotate>();
    for (int frame = 0; frame < 108; ++frame) rt->Step(kFrame);
    const Vec3 e = crystal.eulerAngles();
    EXPECT_NEAR(e.x, 0.f, 1e-2);
    EXPECT_NEAR(e.y, 180.f, 1e-2);
    EXPECT_NEAR(e.z, 30.f, 1e-2);
}

// The swing with m = 10 at 100 degrees a second: up to 10 or past it, one frame that only turns,
// down through 0 to 350 or past it, one frame that only turns, and up again.
TEST(RotateObjects, SwingsBetweenPlusAndMinusTheAmplitude) {
    auto rt = testing_support::MakeRuntime(testing_support::EmptyContent());
    rt->LoadEmptyScene("Level2Zombies");
    GameObject& lantern = rt->CreateObject("Lantern");
    auto& swing = lantern.AddComponent<game::RotateObjects>();
    swing.speed = 100.f;
    swing.maxRot = 10.f;
    swing.dir = true;
    const float step = 100.f * kFrame;

    auto z = [&] { return lantern.eulerAngles().z; };
    // Signed angle around the rest angle.
    auto signedZ = [&] { return z() > 180.f ? z() - 360.f : z(); };
    int frames = 0;
    while (swing.dir && frames < 100) {
        const float before = signedZ();
        rt->Step(kFrame);
        ++frames;
        if (swing.dir) {
            EXPECT_NEAR(signedZ() - before, step, 1e-3);
        }
    }
    // The flip frame did not turn: the angle is the first one at 10 or beyond.
    EXPECT_GE(signedZ(), 10.f - 1e-3);
    EXPECT_LT(signedZ(), 10.f + step);

    float lowest = signedZ();
    frames = 0;
    while (!swing.dir && frames < 100) {
        const float before = signedZ();
        rt->Step(kFrame);
        ++frames;
        if (!swing.dir) {
            EXPECT_NEAR(signedZ() - before, -step, 1e-3);
        }
        lowest = std::min(lowest, signedZ());
    }
    EXPECT_LE(z(), 350.f + 1e-3);
    EXPECT_GT(z(), 350.f - step);
    EXPECT_NEAR(lowest, signedZ(), 1e-5);
    rt->Step(kFrame);
    EXPECT_TRUE(swing.dir);
    EXPECT_GT(signedZ(), lowest);
}

}  // namespace

namespace {

// The game's coin blaster: bursts come every 1.5 to 3 seconds and each one removes itself after
// its 1.2 seconds, so the menu never piles them up.
TEST(CoinBlaster, GameTemplateBurstsAndCleansUp) {
    auto rt = testing_support::MakeRuntime(testing_support::GameContent());
    rt->LoadEmptyScene("MainMenu");
    rt->CreateObject("Player").SetPosition({-4.f, 0.f, 0.f});
    rt->Instantiate(*rt->content().FindTemplate("CoinBlaster"));
    std::size_t most = 0;
    std::set<std::uint64_t> seen;  // ids: a removed burst's memory may hold the next one
    for (int frame = 0; frame < 60 * 20; ++frame) {
        rt->Step(kFrame);
        const auto bursts = Live(*rt, "CoinBurst");
        most = std::max(most, bursts.size());
        for (const GameObject* b : bursts) {
            seen.insert(b->id());
            EXPECT_GE(b->position().x, -6.f - 1e-4);
            EXPECT_LE(b->position().x, -2.f + 1e-4);
        }
    }
    EXPECT_GE(seen.size(), 7u);   // 20 s / 3 s at the longest pause
    EXPECT_LE(seen.size(), 14u);  // 20 s / 1.5 s, plus the first frame's
    EXPECT_EQ(most, 1u);
}

}  // namespace
