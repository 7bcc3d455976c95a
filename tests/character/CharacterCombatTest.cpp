/*
 * Puts a player and enemies into a small CharacterWorld and checks swings, damage, deaths, spells
 * and trigger volumes. Starting stats are set before Start, and the live health, mana and money
 * are read after it. Swings arrive as animation events raised on the relay of the player's first
 * child, spells and plain damage are direct calls, and pickups, blades and portals act through
 * overlap during a Step. Delayed effects are pinned down by running the world to just before and
 * just after they are due.
 */
#include <gtest/gtest.h>

#include "character/CharacterControl.h"
#include "character/CharacterWorld.h"
#include "level/DropItem.h"
#include "level/GUIManager.h"
#include "level/Item.h"
#include "level/LevelManager.h"
#include "level/PortalTransport.h"
#include "platform/physics/CharacterMover.h"
#include "platform/physics/SphereCollider.h"
#include "state/Constants.h"
#include "state/Keys.h"

namespace {

using character_test::CharacterWorld;
using engine::GameObject;
using engine::Vec3;
using game::Character;

// ---------------------------------------------------------------- the player's swing

struct SwingCase {
    const char* name;
    int facing;
    // Positions come in pairs on either side of a limit: 2.0 ahead is hit and 2.1 is not, 0.4
    // behind is hit and 0.5 is not. Left-facing cases mirror the x values.
    Vec3 enemy;  // the player stands at the origin
    bool hit;
};

class CharacterSwing : public testing::TestWithParam<SwingCase> {};

TEST_P(CharacterSwing, HitEventReachesEnemiesAlongThePlayersFacing) {
    const SwingCase s = GetParam();
    CharacterWorld w;
    Character& player = w.AddPlayer();
    Character& enemy = w.AddEnemy(s.enemy);
    // A swing takes 20 from an undefended enemy, so with defense 5 a hit costs 15 and leaves 85 of
    // 100.
    enemy.defenseStart = 5;
    w.Start();
    // The swing follows the side the effect is turned to, so the turn has to come before the event
    // is raised.
    CharacterWorld::Effect(player).Turn(s.facing);

    player.gameObject().Child(0)->GetComponent<engine::AnimationEventRelay>()->Raise(game::ANIM_EVENT_HIT);
    EXPECT_EQ(enemy.health, s.hit ? 85 : 100);
    // A landed swing also sets the impact trigger and spawns one HitFx; a miss must leave neither
    // behind.
    EXPECT_EQ(CharacterWorld::Machine(enemy).IsTriggerSet(game::ANIM_IMPACT), s.hit);
    EXPECT_EQ(w.CountNamed("HitFx"), s.hit ? 1u : 0u);
    EXPECT_EQ(player.health, 100);
}

INSTANTIATE_TEST_SUITE_P(
    Reach, CharacterSwing,
    testing::Values(SwingCase{"rightInReach", game::EFFECT_TURNED_RIGHT, {2.0f, 0.f}, true},
                    SwingCase{"rightAtReach", game::EFFECT_TURNED_RIGHT, {2.1f, 0.f}, false},
                    SwingCase{"rightJustBehind", game::EFFECT_TURNED_RIGHT, {-0.4f, 0.f}, true},
                    SwingCase{"rightTooFarBehind", game::EFFECT_TURNED_RIGHT, {-0.5f, 0.f}, false},
                    SwingCase{"rightAtTopEdge", game::EFFECT_TURNED_RIGHT, {1.f, 1.8f}, true},
                    SwingCase{"rightAbove", game::EFFECT_TURNED_RIGHT, {1.f, 1.9f}, false},
                    SwingCase{"rightBelow", game::EFFECT_TURNED_RIGHT, {1.f, -1.9f}, false},
                    SwingCase{"leftInReach", game::EFFECT_TURNED_LEFT, {-2.0f, 0.f}, true},
                    SwingCase{"leftAtReach", game::EFFECT_TURNED_LEFT, {-2.1f, 0.f}, false},
                    SwingCase{"leftJustBehind", game::EFFECT_TURNED_LEFT, {0.4f, 0.f}, true},
                    SwingCase{"leftTooFarBehind", game::EFFECT_TURNED_LEFT, {0.5f, 0.f}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CharacterCombat, OneHitEventHitsEveryLivingEnemyInReachAndOtherEventsNone) {
    CharacterWorld w;
    Character& player = w.AddPlayer();
    Character& near = w.AddEnemy({1.f, 0.f}, "Near");
    Character& alsoNear = w.AddEnemy({1.5f, 0.5f}, "AlsoNear");
    Character& far = w.AddEnemy({4.f, 0.f}, "Far");
    w.Start();
    auto* relay = player.gameObject().Child(0)->GetComponent<engine::AnimationEventRelay>();

    // An event by another name travels through the same relay but must not count as a swing, even
    // with an enemy in reach.
    relay->Raise("Step");
    EXPECT_EQ(near.health, 100);

    relay->Raise(game::ANIM_EVENT_HIT);
    EXPECT_EQ(near.health, 80);
    EXPECT_EQ(alsoNear.health, 80);
    EXPECT_EQ(far.health, 100);

    // Only the flag is changed, so Near keeps its health and place. The second swing must skip it
    // and still take AlsoNear from 80 to 60.
    near.alive = false;
    relay->Raise(game::ANIM_EVENT_HIT);
    EXPECT_EQ(near.health, 80);
    EXPECT_EQ(alsoNear.health, 60);
}

// ---------------------------------------------------------------- taking hits

struct HitCase {
    const char* name;
    int defense;
    int attack;
    bool tutorial;
    // The expected health out of a start of 30. With defense 10 an attack of 11 costs 1 and leaves
    // 29; an attack of 80 on no defense stops at 0 instead of going to -50.
    int health;
    bool alive;
};

class CharacterHit : public testing::TestWithParam<HitCase> {};

TEST_P(CharacterHit, DefenseIsTakenOffAndZeroHealthKills) {
    const HitCase h = GetParam();
    CharacterWorld w;
    Character& c = w.AddPlayer();
    c.healthStart = 30;
    c.defenseStart = h.defense;
    w.Start();
    // In tutorial mode a blow that would kill fills the health back up to 30 and the character
    // stays alive.
    c.setTutorialMode(h.tutorial);
    c.getHitted(h.attack);
    EXPECT_EQ(c.health, h.health);
    EXPECT_EQ(c.alive, h.alive);
    // The health bar must follow in the same call, with no frame run in between: 29 of 30 health
    // gives a fill of 29/30.
    EXPECT_FLOAT_EQ(CharacterWorld::HealthFill(c).fillAmount, static_cast<float>(h.health) / 30.f);
}

INSTANTIATE_TEST_SUITE_P(Cases, CharacterHit,
                         testing::Values(HitCase{"noStrongerThanDefense", 10, 10, false, 30, true},
                                         HitCase{"oneOverDefense", 10, 11, false, 29, true},
                                         HitCase{"exactlyZeroDies", 0, 30, false, 0, false},
                                         HitCase{"overkillStopsAtZero", 0, 80, false, 0, false},
                                         HitCase{"tutorialRefills", 0, 80, true, 30, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CharacterCombat, EnemyDeathSequenceDropsCountsAndRemoves) {
    CharacterWorld w;
    // The coin is a one-node template with an Item component, so the copies dropped later can be
    // found by name and asked for their value.
    engine::Template& coin = w.content->AddTemplate("Coin");
    coin.nodes.emplace_back();
    coin.nodes[0].name = "Coin";
    coin.nodes[0].components.push_back({w.content->types().Find(game::Item::TypeName), {}});
    w.LoadScene("Level");
    auto& level = w.rt->CreateObject(game::OBJ_GAME_MANAGER).AddComponent<game::LevelManager>();
    level.enemyCounter = 5;
    Character& player = w.AddPlayer();
    Character& enemy = w.AddEnemy({3.f, 0.f});
    auto& drops = enemy.gameObject().AddComponent<game::DropItem>();
    // The three lists are read side by side: entry 0 says to drop two coins with a base value of
    // 5.
    drops.items = {&coin};
    drops.values = {5};
    drops.amount = {2};
    auto& control = enemy.gameObject().AddComponent<game::CharacterControl>();
    control.enemy = true;
    w.Start();
    // The level scales the drop: base value 5 at level 3 makes coins worth 15.
    enemy.setLevel(3);
    auto* relay = player.gameObject().Child(0)->GetComponent<engine::AnimationEventRelay>();
    // One of the two subscriptions goes away with the enemy, as the last line checks. Were it left
    // behind, the player's next swing would call into a destroyed character.
    ASSERT_EQ(relay->subscriberCount(), 2u);
    // The enemy is destroyed during this test, so its plain reference must not be used at the end.
    // The ref turns false instead and can still be asked.
    const engine::ObjectRef enemyRef = enemy.gameObject().ref();

    enemy.getHitted(10000);
    EXPECT_FALSE(control.alive);
    EXPECT_TRUE(CharacterWorld::Machine(enemy).GetBool(game::ANIM_DIE));
    // Half a second in, the die animation flag is set but both bodies still stand and nothing has
    // dropped.
    w.Run(0.5f);
    EXPECT_EQ(w.CountNamed("Body"), 2u);
    EXPECT_EQ(w.CountNamed("Coin"), 0u);

    // At 1.1 seconds the enemy's body is gone and the effects and coins are out, yet the enemy
    // object still exists and the kill is not counted.
    w.Run(0.6f);
    EXPECT_EQ(w.CountNamed("Body"), 1u);
    GameObject* fx = enemyRef->FindChild("DeathFx");
    ASSERT_NE(fx, nullptr);
    // The effect is a child of the enemy, 1 above its origin, so it disappears together with the
    // enemy in the next stage.
    EXPECT_EQ(fx->localPosition(), (Vec3{0.f, 1.f, 0.f}));
    EXPECT_NE(enemyRef->FindChild("DeathFx2"), nullptr);
    std::vector<int> values;
    for (const auto& o : w.rt->objects())
        if (o->name() == "Coin") values.push_back(o->GetComponent<game::Item>()->value);
    EXPECT_EQ(values, (std::vector<int>{15, 15}));
    EXPECT_EQ(level.getKilledEnemies(), 0);

    // By 2.1 seconds the object is removed, and only now does the level count the kill.
    w.Run(1.f);
    EXPECT_FALSE(enemyRef);
    EXPECT_EQ(w.CountNamed("DeathFx"), 0u);
    EXPECT_EQ(level.getKilledEnemies(), 1);
    EXPECT_EQ(relay->subscriberCount(), 1u);
}

TEST(CharacterCombat, PlayerDeathLeavesTheCameraAndOpensTheFailureWindow) {
    CharacterWorld w;
    w.LoadScene("Level");
    GameObject& manager = w.rt->CreateObject(game::OBJ_GAME_MANAGER);
    auto& gui = manager.AddComponent<game::GUIManager>();
    // The position in this list is the window's number, so the loop at the end can compare the
    // index with WINDOW_FAILURE.
    for (int i = 0; i < 4; ++i) gui.windows.push_back(w.rt->CreateObject("Window" + std::to_string(i)).ref());
    Character& player = w.AddPlayer({2.f, 0.f});
    // The camera starts as a child of the player. If it were not detached before the player is
    // removed, it would be destroyed too and nothing would be left to view the failure window.
    GameObject& cam = w.rt->CreateObject("cam", &player.gameObject());
    cam.SetLocalPosition({0.f, 1.f, -10.f});
    player.cam = cam.ref();
    w.Start();

    player.death();
    EXPECT_FALSE(player.alive);
    // The change is due between 1.9 and 2.1 seconds after death; until then the first window stays
    // up.
    w.Run(1.9f);
    EXPECT_TRUE(gui.windows[0]->activeSelf());
    w.Run(0.2f);
    EXPECT_EQ(w.rt->Find(game::OBJ_PLAYER), nullptr);
    ASSERT_NE(w.rt->Find("cam"), nullptr);
    EXPECT_EQ(cam.parent(), nullptr);
    // Detaching keeps the world position: the player at (2, 0, 0) plus the local offset (0, 1,
    // -10) gives (2, 1, -10).
    EXPECT_EQ(cam.position(), (Vec3{2.f, 1.f, -10.f}));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(gui.windows[i]->activeSelf(), i == game::WINDOW_FAILURE) << i;
}

// ---------------------------------------------------------------- spells

struct SpellCase {
    const char* name;
    const char* spell;
    // Used as the player's x scale, so -1 mirrors the caster and moves the lightning's centre to
    // the left side.
    float facing;
    Vec3 enemy;  // the caster stands at the origin
    bool hit;
};

class CharacterSpell : public testing::TestWithParam<SpellCase> {};

TEST_P(CharacterSpell, SpellHurtsEnemiesWithinItsRadiusOnce) {
    const SpellCase s = GetParam();
    CharacterWorld w;
    Character& player = w.AddPlayer();
    player.gameObject().SetLocalScale({s.facing, 1.f, 1.f});
    player.attackStart = 45;
    player.manaStart = 100;
    Character& enemy = w.AddEnemy(s.enemy);
    enemy.defenseStart = 7;
    enemy.healthStart = 500;
    w.Start();

    player.SpellCast(s.spell);
    const int spell = std::string(s.spell) == "Fire"        ? game::FIRE_CAST
                      : std::string(s.spell) == "Lightning" ? game::LIGHTNING_CAST
                                                            : game::WATER_CAST;
    // Whole-number division drops the fraction: Fire at 150 percent gives 45 * 150 / 100 = 67.
    // Defense 7 leaves 60 damage, so the enemy ends at 440.
    const int strength = 45 * player.getCastAttack(spell) / 100;
    EXPECT_EQ(enemy.health, s.hit ? 500 - (strength - 7) : 500);
    // Mana is spent whether or not an enemy is hit, because the cases out of radius run through
    // this check as well.
    EXPECT_EQ(player.mana, 100 - player.castManaConsumption[spell]);
    // Unlike a swing, a spell hurts without the impact trigger and without a HitFx.
    EXPECT_FALSE(CharacterWorld::Machine(enemy).IsTriggerSet(game::ANIM_IMPACT));
    EXPECT_EQ(w.CountNamed("HitFx"), 0u);
    // The enemy is listed after the cast even when it stood outside the radius.
    ASSERT_EQ(player.enemies.size(), 1u);

    // The effect stays for about two seconds, and the enemy standing in it must not be hurt a
    // second time.
    w.Run(1.9f);
    EXPECT_EQ(w.CountNamed(std::string(s.spell) + "Fx"), 1u);
    EXPECT_EQ(enemy.health, s.hit ? 500 - (strength - 7) : 500);
    w.Run(0.2f);
    EXPECT_EQ(w.CountNamed(std::string(s.spell) + "Fx"), 0u);
}

// Fire: radius 5 around the caster; lightning: 2 around the point 2 in front; water: 9.5 around
// the point 1 above.
INSTANTIATE_TEST_SUITE_P(
    Radius, CharacterSpell,
    testing::Values(SpellCase{"fireInside", "Fire", 1.f, {4.9f, 0.f}, true},
                    SpellCase{"fireAtRadius", "Fire", 1.f, {3.f, 4.f}, false},
                    SpellCase{"fireBelow", "Fire", -1.f, {0.f, -4.9f}, true},
                    SpellCase{"lightningInFront", "Lightning", 1.f, {3.9f, 0.f}, true},
                    SpellCase{"lightningAtCaster", "Lightning", 1.f, {0.f, 0.f}, false},
                    SpellCase{"lightningFacingLeft", "Lightning", -1.f, {-3.9f, 0.f}, true},
                    SpellCase{"lightningBehind", "Lightning", -1.f, {3.9f, 0.f}, false},
                    SpellCase{"waterInside", "Water", 1.f, {9.4f, 1.f}, true},
                    SpellCase{"waterAtRadius", "Water", 1.f, {9.5f, 1.f}, false},
                    SpellCase{"waterMeasuredFromAbove", "Water", 1.f, {0.f, -8.4f}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CharacterCombat, SpellStrengthIsPercentOfTheCastersAttack) {
    CharacterWorld w;
    Character& player = w.AddPlayer();
    player.attackStart = 45;
    Character& enemy = w.AddEnemy({1.f, 0.f});
    enemy.healthStart = 500;
    w.Start();
    player.SpellCast("Fire");  // 150 percent
    // The enemy has no defense here, so it loses the full strength with the half point dropped.
    EXPECT_EQ(enemy.health, 500 - 67);
}

TEST(CharacterCombat, SpellWithoutManaOrByAnUnknownNameDoesNothing) {
    CharacterWorld w;
    Character& player = w.AddPlayer();
    // Too little for Water. The enemy stands well within that spell's radius, so only the missing
    // mana can spare it.
    player.manaStart = 25;
    Character& enemy = w.AddEnemy({1.f, 0.f});
    w.Start();
    player.SpellCast("Water");
    player.SpellCast("Ice");
    EXPECT_EQ(player.mana, 25);
    EXPECT_EQ(enemy.health, 100);
    EXPECT_EQ(w.CountNamed("WaterFx"), 0u);
}

TEST(CharacterCombat, SlideEffectShowsForOneAnimationDuration) {
    CharacterWorld w;
    Character& player = w.AddPlayer({3.f, 2.f});
    w.AddEnemy({0.5f, 0.f});
    w.Start();
    player.showSlideEffect();
    GameObject* fx = w.rt->Find("SlideFx");
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->position(), (Vec3{3.f, 2.f, 0.f}));
    // Showing the slide leaves the enemy list empty although an enemy is in the world, unlike a
    // spell cast.
    EXPECT_TRUE(player.enemies.empty());
    w.Run(0.9f);
    EXPECT_EQ(w.CountNamed("SlideFx"), 1u);
    w.Run(0.2f);
    EXPECT_EQ(w.CountNamed("SlideFx"), 0u);
}

// ---------------------------------------------------------------- trigger volumes

class CharacterTriggers : public testing::Test {
protected:
    // Start is left to the tests, so that they can still change saved values, stats and colliders
    // before the characters read them.
    void SetUp() override {
        player = &w.AddPlayer();
        // The next level's threshold grows from these two: (100 + 50) * 1.5 = 225, the second
        // figure used in the experience test.
        player->xpAdd = 50;
        player->xpMultiplier = 1.5f;
        mover = &player->gameObject().AddComponent<engine::CharacterMover>();
    }

    GameObject& AddVolume(const std::string& name, const std::string& tag, Vec3 at,
                          GameObject* parent = nullptr) {
        GameObject& o = w.rt->CreateObject(name, parent);
        o.SetTag(tag);
        o.SetPosition(at);
        o.AddComponent<engine::SphereCollider>().isTrigger = true;
        return o;
    }

    GameObject& AddItem(const std::string& tag, int value) {
        // Placed 1 above the player's origin so that it overlaps the mover, and the next Frame
        // picks it up.
        GameObject& o = AddVolume(tag + "Item", tag, player->gameObject().position() + Vec3{0.f, 1.f});
        o.AddComponent<game::Item>().value = value;
        return o;
    }

    void Frame() { w.rt->Step(1.f / 60.f); }

    // The world owns the player and the mover, so the two pointers below are good only as long as
    // it lives.
    CharacterWorld w;
    Character* player = nullptr;
    engine::CharacterMover* mover = nullptr;
};

TEST_F(CharacterTriggers, CoinCountsTwiceAndIsSavedAtOnce) {
    // Saved before Start, which loads it. The coin of 5 counts as 10, so the player ends with 3 +
    // 10 = 13 but has earned only 10.
    w.prefs().SetInt(game::KEY_MONEY, 3);
    w.Start();
    const engine::ObjectRef coin = AddItem(game::TAG_COIN, 5).ref();
    Frame();
    EXPECT_EQ(player->money, 13);
    EXPECT_EQ(player->getEarnedMoney(), 10);
    EXPECT_EQ(w.prefs().GetInt(game::KEY_MONEY), 13);
    EXPECT_EQ(CharacterWorld::Sound(*player, 4).playCount, 1);
    EXPECT_EQ(CharacterWorld::Sound(*player, 5).playCount, 0);
    EXPECT_FALSE(coin);
}

TEST_F(CharacterTriggers, ExperienceReachingTheThresholdLevelsUpOneLevelPerPickup) {
    w.Start();
    AddItem(game::TAG_XP, 120);  // 240 passes 100 and 225
    Frame();
    EXPECT_EQ(player->xp, 240);
    EXPECT_EQ(player->getEarnedXP(), 240);
    EXPECT_EQ(w.prefs().GetInt(game::KEY_XP), 240);
    // Level 3 is already paid for by 240 experience, but one pickup raises one level at most. The
    // next pickup, worth only 2, brings the level that was still due.
    EXPECT_EQ(player->getLevel(), 2);
    EXPECT_EQ(w.prefs().GetInt(game::KEY_LVL), 2);
    EXPECT_EQ(CharacterWorld::Sound(*player, 5).playCount, 1);
    EXPECT_EQ(w.CountNamed(std::string(game::TAG_XP) + "Item"), 0u);

    AddItem(game::TAG_XP, 1);
    Frame();
    EXPECT_EQ(player->getLevel(), 3);
    EXPECT_EQ(player->getEarnedXP(), 242);
}

TEST_F(CharacterTriggers, EnemyWeaponHurtsOncePerSwing) {
    Character& enemy = w.AddEnemy({5.f, 0.f});
    enemy.attackStart = 30;
    player->defenseStart = 4;
    GameObject& weapon = CharacterWorld::Weapon(enemy);
    auto& blade = weapon.AddComponent<engine::SphereCollider>();
    blade.isTrigger = true;
    w.Start();
    // The blade is put on the player by hand, in place of a swing animation carrying it there.
    weapon.SetPosition({0.f, 1.f});

    Frame();
    EXPECT_EQ(player->health, 74);
    // The hit switches the blade's collider off. That is what keeps the two further frames of
    // overlap from hurting again.
    EXPECT_FALSE(blade.enabled);
    EXPECT_TRUE(CharacterWorld::Machine(*player).IsTriggerSet(game::ANIM_IMPACT));
    EXPECT_EQ(w.CountNamed("HitFx"), 1u);
    Frame();
    Frame();
    EXPECT_EQ(player->health, 74);

    // The attacker's next swing arms the blade again.
    blade.enabled = true;
    Frame();
    // A second hit of 30 - 4 = 26 takes 74 down to 48.
    EXPECT_EQ(player->health, 48);
}

struct PortalCase {
    const char* name;
    float facing;
    // The expected x: the exit at 10 plus 1 towards the side the player faces, so 11 or 9.
    float x;
};

// Joins the trigger fixture with a parameter source, so the portal cases can use AddVolume and
// Frame.
class CharacterPortal : public CharacterTriggers, public testing::WithParamInterface<PortalCase> {};

TEST_P(CharacterPortal, PlacesThePlayerBesideAndBelowTheDestination) {
    player->gameObject().SetLocalScale({GetParam().facing, 1.f, 1.f});
    w.Start();
    GameObject& destination = w.rt->CreateObject("Exit");
    destination.SetPosition({10.f, 5.f, 0.f});
    GameObject& portal = AddVolume("Portal", game::TAG_PORTAL, {0.f, 1.f});
    portal.AddComponent<game::PortalTransport>().portal = destination.ref();
    Frame();
    const Vec3 at = player->gameObject().position();
    EXPECT_FLOAT_EQ(at.x, GetParam().x);
    // The player arrives 1.4 below the exit's y of 5.
    EXPECT_FLOAT_EQ(at.y, 3.6f);
    // The mover has to be on after the jump, or the player could no longer be moved.
    EXPECT_TRUE(mover->enabled);
}

INSTANTIATE_TEST_SUITE_P(Facing, CharacterPortal,
                         testing::Values(PortalCase{"right", 1.f, 11.f}, PortalCase{"left", -1.f, 9.f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CharacterTriggers, DeadPlayersAndEnemiesIgnoreVolumes) {
    Character& enemy = w.AddEnemy({20.f, 0.f});
    enemy.gameObject().AddComponent<engine::CharacterMover>();
    w.Start();
    // Placed over the living enemy just as AddItem places a coin over the player, so a missing
    // overlap cannot be why it stays.
    const engine::ObjectRef enemysCoin = AddVolume("EnemysCoin", game::TAG_COIN, {20.f, 1.f}).ref();
    enemysCoin->AddComponent<game::Item>().value = 5;
    player->alive = false;
    const engine::ObjectRef coin = AddItem(game::TAG_COIN, 5).ref();
    Frame();
    EXPECT_EQ(player->money, 0);
    EXPECT_EQ(enemy.money, 0);
    EXPECT_TRUE(coin);
    EXPECT_TRUE(enemysCoin);
}

}  // namespace
