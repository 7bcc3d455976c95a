/*
 * Runs the controller on the templates from the game content, where the other control tests build
 * figures by hand. It checks that the set-up finds the weapon, bar and sensor in the template's
 * hierarchy, that an enemy walks up and hurts the player once per swing, and that the player
 * template answers keys and the attack button. Templates are looked up after the game is opened,
 * and parts found by the set-up are read only after a first frame.
 */
#include <gtest/gtest.h>

#include "character/CharacterNames.h"
#include "character/ControlFixture.h"
#include "level/LevelNames.h"
#include "platform/core/Content.h"

namespace control_test {
namespace {

class EnemyCharacterTemplateTest : public ControlFixture {
protected:
    // Returns null when the content has no such template, so callers assert on the result before
    // using it. The stoppers are set before the first frame and leave room from -20 to 20.
    engine::GameObject* SpawnEnemy(engine::Vec3 at) {
        const engine::Template* t = rt->content().FindTemplate("EnemyCharacter");
        if (!t) return nullptr;
        engine::GameObject* e = rt->Instantiate(*t, at);
        Stoppers(*e->GetComponent<game::CharacterControl>(), -20.f, 20.f);
        return e;
    }
};

TEST_F(EnemyCharacterTemplateTest, ControllerFindsItsPartsInTheTemplateLayout) {
    OpenGame();
    Player({30.f, 0.f, 0.f}, 5);
    engine::GameObject* e = SpawnEnemy({0.f, 0.f, 0.f});
    ASSERT_NE(e, nullptr);
    Frames(1);
    auto* control = e->GetComponent<game::CharacterControl>();
    ASSERT_NE(control->weaponCollider.get(), nullptr);
    engine::GameObject& weapon = control->weaponCollider->gameObject();
    EXPECT_EQ(weapon.tag(), "EnemyWeapon");
    EXPECT_FALSE(control->weaponCollider->enabled);
    // The character finds its owner eight levels up.
    const engine::GameObject* owner = &weapon;
    // The loop ends early at a missing parent, so a flatter hierarchy fails the comparison below
    // and does not crash.
    for (int i = 0; i < 8 && owner; ++i) owner = owner->parent();
    EXPECT_EQ(owner, e);
    // The bar and the box collider are found by child position, so reordering the template's
    // children breaks this.
    EXPECT_EQ(control->healthBar.get(), e->Child(1));
    EXPECT_NE(e->Child(2)->GetComponent<engine::BoxCollider>(), nullptr);
    EXPECT_TRUE(control->_character->animator->GetBool("Ready"));
}

TEST_F(EnemyCharacterTemplateTest, EnemyWalksUpSwingsAndHurtsThePlayerOncePerSwing) {
    OpenGame();
    Ground();
    Figure p = Player({5.f, 0.f, 0.f}, 5);
    engine::GameObject* e = SpawnEnemy({0.f, 0.f, 0.f});
    ASSERT_NE(e, nullptr);
    auto* control = e->GetComponent<game::CharacterControl>();
    auto* enemy = e->GetComponent<game::Character>();
    Frames(2);
    EXPECT_TRUE(control->followPlayer);
    const int damage = enemy->attack - p.character->defense;
    // Without positive damage a hit would not change the health, and the loop below could never
    // see it.
    ASSERT_GT(damage, 0);
    const int full = p.character->health;

    int frames = 0;
    // The limit of 600 frames gives the enemy ten seconds to walk up and swing.
    while (p.character->health == full && frames < 600) {
        Frames(1);
        ++frames;
    }
    ASSERT_LT(frames, 600) << "the enemy never hit";
    EXPECT_TRUE(control->attackPlayer);
    EXPECT_EQ(p.character->health, full - damage);
    // The hit itself switches the weapon off, which keeps the rest of the swing from hurting
    // again.
    EXPECT_FALSE(control->weaponCollider->enabled);

    // Within the same swing and up to the next one: no second hit.
    const int between = static_cast<int>((control->attackTimerDuration - 0.2f) / DT);
    Frames(between);
    EXPECT_EQ(p.character->health, full - damage);
    Frames(static_cast<int>(0.5f / DT));
    EXPECT_EQ(p.character->health, full - 2 * damage);
}

TEST_F(EnemyCharacterTemplateTest, PlayerTemplateRunsFromKeysAndSwingsFromTheAttackButton) {
    OpenGame();
    Ground();
    const engine::Template* t = rt->content().FindTemplate("Player");
    ASSERT_NE(t, nullptr);
    engine::GameObject* p = rt->Instantiate(*t, {0.f, 0.f, 0.f});
    Frames(3);
    auto* control = p->GetComponent<game::CharacterControl>();
    auto* weapons = p->GetComponent<game::WeaponControls>();
    ASSERT_NE(control, nullptr);
    ASSERT_NE(weapons, nullptr);
    ASSERT_NE(control->_controller.get(), nullptr);
    EXPECT_EQ(weapons->character.get(), p->GetComponent<game::Character>());

    rt->input().SetKey("Left", true);
    Frames(30);
    rt->input().SetKey("Left", false);
    // A loose bound: the distance depends on the template's speed, and only a clear run to the
    // left is asked for.
    EXPECT_LT(p->position().x, -1.f);
    EXPECT_EQ(p->localScale().x, -1.f);
    EXPECT_FLOAT_EQ(control->healthBar->localScale().x, 0.005f);
    EXPECT_FLOAT_EQ(control->manaBar->localScale().x, 0.005f);

    // This only raises a request; the next frame turns it into a trigger and clears it.
    weapons->setPunch();
    Frames(1);
    engine::Animator* rig = p->Child(0)->GetComponent<engine::Animator>();
    // Either still pending or already taken by the state machine into a swing.
    const bool swinging = rig->IsTriggerSet("Jab") || rig->IsTriggerSet("Slash") ||
                          game::IsOneOfClips(rig->currentClip, game::CLIPS_SWING);
    EXPECT_TRUE(swinging);
    EXPECT_FALSE(weapons->punch);
}

}  // namespace
}  // namespace control_test
