/*
 * Drives WeaponControls through attack and spell requests and reads the outcome from the
 * animator's triggers and the character's mana. A request made by key, button or spell call only
 * waits; the frame that follows serves it, so the tests make a request, advance frames and then
 * look. The fixture gives one player fixed spell costs and a known cooldown, which makes the mana
 * left over show which spell was cast.
 */
#include <gtest/gtest.h>

#include "character/ControlFixture.h"
#include "platform/core/Content.h"

namespace control_test {
namespace {

class WeaponControlsTest : public ControlFixture {
protected:
    // The player with 100 mana, spells costing 10, 20 and 30, and a two-second spell cooldown.
    void SetUp() override {
        Open("Stage1Skeletons");
        Ground();
        p = Player({0.f, 0.f, 0.f}, 5);
        const engine::Template* effect = rt->content().FindTemplate(EFFECT);
        p.character->effects.assign(5, effect);
        // Slot 0 stands before the three spells. From 100 mana, Fire leaves 90 and Water leaves
        // 70; Lightning after Water leaves 50.
        p.character->castManaConsumption = {0, 10, 20, 30};
        p.character->castAttack = {0, 100, 100, 100};
        wc = &p.object->AddComponent<game::WeaponControls>();
        wc->character = RefTo(*p.character);
        wc->FireButton = "F";
        wc->castTimer = 2.f;
        Frames(1);
    }
    bool Swung() const { return p.anim->IsTriggerSet("Jab") || p.anim->IsTriggerSet("Slash"); }
    // A trigger left over from one case would make Swung() true in the next.
    void ClearTriggers() {
        for (const char* t : {"Jab", "Slash", "Cast"}) p.anim->ResetTrigger(t);
    }

    Figure p;
    game::WeaponControls* wc = nullptr;
};

TEST_F(WeaponControlsTest, AttackComesFromTheKeyOnlyForThePlayerAndFromTheButtonForAll) {
    struct Case {
        const char* name;
        bool enemy, keyHeld, punch;
        int weaponType;
        bool swing;
    };
    const Case cases[] = {
        {"player key", false, true, false, engine::CharacterRig::MELEE_1H, true},
        {"enemy ignores the key", true, true, false, engine::CharacterRig::MELEE_1H, false},
        {"attack button", true, false, true, engine::CharacterRig::MELEE_2H, true},
        {"paired weapons", false, false, true, engine::CharacterRig::MELEE_PAIRED, true},
        {"no melee weapon", false, true, true, engine::CharacterRig::BOW, false},
        {"nothing requested", false, false, false, engine::CharacterRig::MELEE_1H, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearTriggers();
        wc->enemy = c.enemy;
        // Written directly instead of through setPunch(), so that a case can also withdraw a
        // request the previous one left unserved.
        wc->punch = c.punch;
        p.character->weaponType = c.weaponType;
        rt->input().SetKey("F", c.keyHeld);
        Frames(1);
        EXPECT_EQ(Swung(), c.swing);
        if (c.swing) {
            // The swing alternates with the frame number as it stands after the step: odd frames
            // jab, even ones slash.
            EXPECT_EQ(p.anim->IsTriggerSet("Jab"), rt->time().frameCount % 2 == 1);
            EXPECT_FALSE(wc->punch);
        }
    }
}

TEST_F(WeaponControlsTest, LockedControlsKeepRequestsPending) {
    wc->setPunch();
    p.anim->SetBool("Ready", false);
    Frames(2);
    EXPECT_TRUE(wc->_locked);
    EXPECT_FALSE(Swung());
    EXPECT_TRUE(wc->punch);

    p.anim->SetBool("Ready", true);
    // Ready is back on, so the lock now rests on Dead alone; either condition is enough to hold
    // the controls.
    p.anim->SetInteger("Dead", 1);
    Frames(1);
    EXPECT_TRUE(wc->_locked);
    EXPECT_FALSE(Swung());

    p.anim->SetInteger("Dead", 0);
    Frames(1);
    EXPECT_FALSE(wc->_locked);
    EXPECT_TRUE(Swung());
    EXPECT_FALSE(wc->punch);
}

TEST_F(WeaponControlsTest, AttackIsServedBeforeAPendingSpell) {
    wc->setPunch();
    wc->setCast("Fire");
    Frames(1);
    EXPECT_TRUE(Swung());
    EXPECT_FALSE(p.anim->IsTriggerSet("Cast"));
    EXPECT_EQ(p.character->mana, 100);
    EXPECT_TRUE(wc->cast);

    // Only one request is served per frame. The spell waited without costing mana and is paid for
    // now, when it is cast.
    Frames(1);
    EXPECT_TRUE(p.anim->IsTriggerSet("Cast"));
    EXPECT_EQ(p.character->mana, 90);
    EXPECT_FALSE(wc->cast);
}

TEST_F(WeaponControlsTest, SpellButtonsShareOneCooldown) {
    wc->setCast("Water");
    // The cooldown starts with the request, before any frame has cast the spell.
    EXPECT_FALSE(wc->canCast);
    wc->setCast("Fire");  // refused: the cooldown runs
    EXPECT_EQ(wc->castType, "Water");
    Frames(1);
    EXPECT_EQ(p.character->mana, 70);

    // 1.9 seconds and the frame above stay short of the two-second cooldown; the 0.2 seconds added
    // below carry it past the end.
    Frames(static_cast<int>(1.9f / DT));
    wc->setCast("Lightning");
    EXPECT_FALSE(wc->cast);
    Frames(static_cast<int>(0.2f / DT));
    EXPECT_TRUE(wc->canCast);
    wc->setCast("Lightning");
    EXPECT_TRUE(wc->cast);
    EXPECT_EQ(wc->castType, "Lightning");
    Frames(1);
    EXPECT_EQ(p.character->mana, 50);
}

TEST_F(WeaponControlsTest, CooldownStandsStillWhileTheGameIsPaused) {
    wc->setCast("Fire");
    rt->time().timeScale = 0.f;
    // With a time scale of 0 these frames add no game time, so the full two seconds still have to
    // pass afterwards.
    Frames(300);
    EXPECT_FALSE(wc->canCast);
    rt->time().timeScale = 1.f;
    Frames(static_cast<int>(2.1f / DT));
    EXPECT_TRUE(wc->canCast);
}

}  // namespace
}  // namespace control_test
