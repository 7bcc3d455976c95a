/*
 * Checks how an enemy takes hits and dies, and where the player's hit effects appear. The enemy
 * tests start a fresh scene, spawn an enemy at a chosen place and then raise an event on the
 * player's animation relay or call the enemy's methods directly. A swing reaches the enemy through
 * its subscription to that relay, so the enemy must be spawned before the swing. The effect tests
 * hand MeleeEffect an object as the one hit, and some repeat over fixed seeds because the place is
 * drawn at random.
 */
#include <gtest/gtest.h>

#include "level/Enemy.h"
#include "level/LevelFixture.h"
#include "level/MeleeEffect.h"
#include "platform/animation/AnimationEventRelay.h"
#include "platform/animation/Animator.h"

using namespace level_test;
using engine::GameObject;
using engine::Runtime;

namespace {

// Each level above 1 adds 10, multiplies by 1.2 and drops the fraction: (100 + 10) * 1.2 = 132,
// then (132 + 10) * 1.2 = 170.4, which gives 170. Levels below 1 count as 1.
TEST(Enemy, HealthGrowsPerLevelTruncatedEveryLevel) {
    struct Case {
        int level;
        int health;
    };
    for (const Case c : {Case{-1, 100}, Case{0, 100}, Case{1, 100}, Case{2, 132}, Case{3, 170}})
        EXPECT_EQ(game::Enemy::HealthAtLevel(100, 10, 1.2f, c.level), c.health) << c.level;
}

// The runtime must stay declared before the tip, whose initializer reads from it.
struct SimpleEnemyScene {
    std::unique_ptr<Runtime> rt = StartScene("Level1Skeletons");
    // The player stands at (3, 1); his blade's tip one unit to the right.
    engine::Vec3 tip = rt->Find("Tip")->position();

    // Runs one frame before handing the enemy back; by then it has subscribed to the player's
    // relay.
    game::Enemy& Spawn(engine::Vec3 at) {
        GameObject* o = rt->Instantiate(*rt->content().FindTemplate("FixtureSimpleEnemy"), at);
        rt->Step(kFrame);
        return *o->GetComponent<game::Enemy>();
    }
    // The event is delivered at once, so tests check the result without stepping a frame.
    void Swing(const std::string& event = "Hit") {
        rt->Find("Player")->Child(0)->GetComponent<engine::AnimationEventRelay>()->Raise(event);
    }
    std::size_t HitEffects() { return rt->FindAllWithTag("HitEffect").size(); }
};

TEST(Enemy, SwingLandsWithinReachOfTheBladeTip) {
    struct Case {
        float dx, dy;
        bool hit;
    };
    // The reach is a distance in x and y with 1.5 itself outside: (-1.2, 0.8) is about 1.44 away
    // and hits, although its offsets add up to 2.
    for (const Case c : {Case{1.49f, 0.f, true}, Case{1.5f, 0.f, false}, Case{-1.2f, 0.8f, true},
                         Case{0.f, -1.6f, false}, Case{0.f, 0.f, true}}) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        SimpleEnemyScene s;
        ASSERT_FLOAT_EQ(s.tip.x, 4.f);
        auto& enemy = s.Spawn(s.tip + engine::Vec3{c.dx, c.dy, 0.f});
        // The template starts with 10 health, which a hit of 25 would use up.
        enemy.health = 100;
        s.Swing();
        // The player's attack 30 less the defense 5.
        EXPECT_EQ(enemy.health, c.hit ? 75 : 100);
        EXPECT_EQ(enemy.stateMachine->IsTriggerSet("Impact"), c.hit);
        EXPECT_EQ(s.HitEffects(), c.hit ? 1u : 0u);
    }
}

TEST(Enemy, OnlyHitEventsOfALivingEnemyCount) {
    SimpleEnemyScene s;
    auto& enemy = s.Spawn(s.tip);
    enemy.health = 100;
    s.Swing("Jab");
    EXPECT_EQ(enemy.health, 100);
    enemy.death();
    s.Swing();
    EXPECT_EQ(enemy.health, 100);
    EXPECT_FALSE(enemy.stateMachine->IsTriggerSet("Impact"));
}

TEST(Enemy, HitsPassTheDefenseAndZeroHealthLivesOn) {
    SimpleEnemyScene s;
    auto& enemy = s.Spawn({-30.f, 0.f, 0.f});
    EXPECT_EQ(enemy.health, 10);
    enemy.getHitted(5);  // no stronger than the defense: no damage, the effect still shows
    EXPECT_EQ(enemy.health, 10);
    EXPECT_EQ(s.HitEffects(), 1u);
    enemy.getHitted(15);
    EXPECT_EQ(enemy.health, 0);
    EXPECT_TRUE(enemy.alive);
    // One point gets past the defense and would leave -1: that kills, and the health is put back
    // to 0.
    enemy.getHitted(6);
    EXPECT_EQ(enemy.health, 0);
    EXPECT_FALSE(enemy.alive);
    EXPECT_TRUE(enemy.stateMachine->GetBool("Die"));
}

TEST(Enemy, DeathTakesTwoStepsAndLetsGoOfThePlayersRelay) {
    SimpleEnemyScene s;
    auto* relay = s.rt->Find("Player")->Child(0)->GetComponent<engine::AnimationEventRelay>();
    const std::size_t listeners = relay->subscriberCount();
    auto& enemy = s.Spawn({-30.f, 0.f, 0.f});
    EXPECT_EQ(relay->subscriberCount(), listeners + 1);
    // The plain reference dangles once the enemy is destroyed; this ref can still be asked
    // afterwards.
    const engine::ObjectRef self = enemy.gameObject().ref();
    enemy.death();

    // The two checks bracket one second, when the body gives way to two effects. The enemy itself
    // goes about a second later.
    RunSeconds(*s.rt, 0.95f);
    EXPECT_NE(s.rt->FindAny("EnemyBody"), nullptr);
    EXPECT_TRUE(s.rt->FindAllWithTag("DeathEffect").empty());
    RunSeconds(*s.rt, 0.1f);
    EXPECT_EQ(s.rt->FindAny("EnemyBody"), nullptr);
    const auto effects = s.rt->FindAllWithTag("DeathEffect");
    ASSERT_EQ(effects.size(), 2u);
    for (GameObject* e : effects) {
        EXPECT_EQ(e->parent(), self.get());
        EXPECT_EQ(e->localPosition(), (engine::Vec3{0.f, 1.f, 0.f}));
    }
    RunSeconds(*s.rt, 1.f);
    EXPECT_FALSE(self);
    EXPECT_TRUE(s.rt->FindAllWithTag("DeathEffect").empty());
    // A listener left behind would have the relay call into a destroyed enemy.
    EXPECT_EQ(relay->subscriberCount(), listeners);
}

// ---------------------------------------------------------------- hit effects

TEST(MeleeEffect, EffectStandsAtThePlayersHeightScatteredAroundTheOneHit) {
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        auto rt = StartScene("Level1Skeletons", {}, FixtureContent(), seed);
        auto& effect = ComponentOn<game::MeleeEffect>(*rt, "Player");
        // Over the seeds, both values of the flag meet both facings.
        effect.enemy = seed % 2 == 0;
        effect.Turn(seed % 3 == 0 ? game::MeleeEffect::EFFECT_TURNED_LEFT
                                  : game::MeleeEffect::EFFECT_TURNED_RIGHT);
        GameObject& guy = rt->CreateObject("Guy");
        // The odd height and depth show that neither is taken over from the one hit.
        guy.SetPosition({-10.f, -6.f, 2.f});
        effect.Effect(0, guy);
        const auto shown = rt->FindAllWithTag("HitEffect");
        ASSERT_EQ(shown.size(), 1u);
        const engine::Vec3 at = shown[0]->position();
        EXPECT_GE(at.x, -11.f);
        EXPECT_LE(at.x, -9.f);
        EXPECT_GE(at.y, 1.5f);  // the player stands at y = 1
        EXPECT_LE(at.y, 2.5f);
        EXPECT_EQ(at.z, 0.f);
        RunSeconds(*rt, 0.95f);
        EXPECT_EQ(rt->FindAllWithTag("HitEffect").size(), 1u);
        RunSeconds(*rt, 0.1f);
        EXPECT_TRUE(rt->FindAllWithTag("HitEffect").empty());
    }
}

// The same draw lands on the other side of the one hit when the character faces the other way.
TEST(MeleeEffect, ScatterFollowsTheFacing) {
    for (std::uint64_t seed = 1; seed <= 5; ++seed) {
        SCOPED_TRACE(seed);
        float offsets[2] = {};
        for (int side = 0; side < 2; ++side) {
            auto rt = StartScene("Level1Skeletons", {}, FixtureContent(), seed);
            auto& effect = ComponentOn<game::MeleeEffect>(*rt, "Player");
            effect.Turn(side == 0 ? game::MeleeEffect::EFFECT_TURNED_RIGHT
                                  : game::MeleeEffect::EFFECT_TURNED_LEFT);
            GameObject& guy = rt->CreateObject("Guy");
            guy.SetPosition({-10.f, 0.f, 0.f});
            effect.Effect(0, guy);
            const auto shown = rt->FindAllWithTag("HitEffect");
            ASSERT_EQ(shown.size(), 1u);
            offsets[side] = shown[0]->position().x + 10.f;
        }
        // With an offset of zero the mirror check below would pass without proving anything.
        EXPECT_NE(offsets[0], 0.f);
        EXPECT_FLOAT_EQ(offsets[1], -offsets[0]);
    }
}

TEST(MeleeEffect, RandomEffectNeverDrawsTheLastEffect) {
    auto rt = StartScene("Level1Skeletons");
    auto& effect = ComponentOn<game::MeleeEffect>(*rt, "Player");
    // No frame runs in between, so none of the 20 effects can expire before the count.
    for (int i = 0; i < 20; ++i) effect.RandomEffect();
    EXPECT_EQ(rt->FindAllWithTag("HitEffect").size(), 20u);
    EXPECT_TRUE(rt->FindAllWithTag("OtherEffect").empty());
}

}  // namespace
