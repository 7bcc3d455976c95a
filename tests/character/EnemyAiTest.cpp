/*
 * Checks how an enemy chooses between attacking, following and patrolling, and what each choice
 * does to its position, timers, weapon and animator. Scene builds the player, the enemy and its
 * stoppers and runs the set-up frame; a test then writes sensor flags, timers or a clip name by
 * hand, or moves the player through the real sensors, and steps on. Values written before that
 * first frame may be replaced by the set-up, so tests adjust the controller afterwards. Swings are
 * recognised by animator triggers, which must be cleared before waiting for another.
 */
#include <gtest/gtest.h>

#include "character/ControlFixture.h"
#include "state/Constants.h"

namespace control_test {
namespace {

class EnemyAiTest : public ControlFixture {
protected:
    // An enemy at x 0 between stoppers at -10 and 10, the player standing at playerX. The first
    // frame runs the set-up.
    Enemy Scene(float playerX, int speed = 3, float attackTimerDuration = 2.0f,
                const std::string& scene = "Stage1Skeletons") {
        Open(scene);
        engine::GameObject& p = rt->CreateObject("Player");
        p.SetPosition({playerX, 0.f, 0.f});
        p.AddComponent<engine::CharacterMover>();
        player = &p;
        Enemy e = MakeEnemy({0.f, 0.f, 0.f}, speed, attackTimerDuration);
        // Scenes whose name begins with Arc find their stoppers by name during the set-up, so only
        // the others are given them here, before the first frame.
        if (scene.rfind("Arc", 0) != 0) Stoppers(*e.control, -10.f, 10.f);
        Frames(1);
        return e;
    }
    static float X(const Figure& f) { return f.object->position().x; }
    // A trigger left over from an earlier swing also counts, so without ClearSwing the next wait
    // would end on its first frame.
    static bool Swung(const Figure& f) {
        return f.anim->IsTriggerSet("Jab") || f.anim->IsTriggerSet("Slash");
    }
    static void ClearSwing(const Figure& f) {
        f.anim->ResetTrigger("Jab");
        f.anim->ResetTrigger("Slash");
    }
    // Steps until the enemy starts a swing; the number of frames, or -1.
    int FramesUntilSwing(const Figure& f, int limit) {
        // Counting starts at 1: a swing in the very first frame returns 1, and the limit itself is
        // still tried.
        for (int i = 1; i <= limit; ++i) {
            Frames(1);
            if (Swung(f)) return i;
        }
        return -1;
    }
    // Set anew by Scene. It dangles once the player has been destroyed, so it must not be used
    // after that.
    engine::GameObject* player = nullptr;
};

// Each behaviour leaves its own trace: attacking counts the attack timer down, following moves,
// and patrolling counts the patrol timer down.
enum class Behaviour { Attack, Follow, Patrol };

// The attack sensor comes first, then a swing that is about to fall due, then the follow sensor,
// then patrol. A swing is about to fall due when the timer is strictly below 1.0 for durations
// above 1.0, and strictly below 0.4 for the rest. So 0.5 of 2.0 attacks, while 0.5 of 0.8 does
// not.
struct PriorityCase {
    const char* name;
    bool attackPlayer, followPlayer;
    float attackTimer, attackTimerDuration;
    Behaviour expected;
};

TEST_F(EnemyAiTest, BehaviourFollowsSensorsAndTheAttackTimerInPriority) {
    const PriorityCase cases[] = {
        {"attack sensor", true, false, 1.0f, 0.8f, Behaviour::Attack},
        {"attack sensor beats follow sensor", true, true, 1.0f, 2.0f, Behaviour::Attack},
        {"follow sensor", false, true, 1.0f, 2.0f, Behaviour::Follow},
        {"long timer in its last second", false, true, 0.5f, 2.0f, Behaviour::Attack},
        {"short timer outside its last 0.4 s", false, true, 0.5f, 0.8f, Behaviour::Follow},
        {"short timer in its last 0.4 s", false, true, 0.39f, 0.8f, Behaviour::Attack},
        {"timer at exactly 0.4", false, false, 0.4f, 0.8f, Behaviour::Patrol},
        {"duration 1.0 is not a long one", false, false, 0.5f, 1.0f, Behaviour::Patrol},
        {"no sensor", false, false, 1.0f, 2.0f, Behaviour::Patrol},
    };
    for (const PriorityCase& c : cases) {
        SCOPED_TRACE(c.name);
        Enemy e = Scene(5.f);
        // The row is written after the set-up frame, which has already picked a target and started
        // a pause of its own.
        e.control->attackPlayer = c.attackPlayer;
        e.control->followPlayer = c.followPlayer;
        e.control->attackTimer = c.attackTimer;
        e.control->attackTimerDuration = c.attackTimerDuration;
        // A target and a half-finished pause are planted so that attacking and following can be
        // seen to drop the target, and patrolling to keep it.
        e.control->targetSet = true;
        e.control->targetX = 8.f;
        e.control->patrolTimer = 0.5f;
        Frames(1);
        switch (c.expected) {
            case Behaviour::Attack:
                EXPECT_EQ(X(e), 0.f);
                EXPECT_FALSE(e.control->targetSet);
                // Every attacking row starts above zero, so the timer only loses one frame: 0.39
                // becomes about 0.373 and no swing reloads it.
                EXPECT_NEAR(e.control->attackTimer, c.attackTimer - DT, 1e-5f);
                break;
            case Behaviour::Follow:
                // One frame at speed 3 is 0.05 units towards the player at 5. The attack timer
                // stands still meanwhile.
                EXPECT_NEAR(X(e), 3.f * DT, 1e-5f);
                EXPECT_FALSE(e.control->targetSet);
                EXPECT_EQ(e.control->attackTimer, c.attackTimer);
                EXPECT_TRUE(e.anim->GetBool("Run"));
                break;
            case Behaviour::Patrol:
                // The pause of 0.5 still has time left, so the enemy stands and only the patrol
                // timer moves.
                EXPECT_EQ(X(e), 0.f);
                EXPECT_TRUE(e.control->targetSet);
                EXPECT_NEAR(e.control->patrolTimer, 0.5f - DT, 1e-5f);
                EXPECT_EQ(e.control->attackTimer, c.attackTimer);
                EXPECT_FALSE(e.anim->GetBool("Run"));
                break;
        }
    }
}

TEST_F(EnemyAiTest, SwingsEveryDurationWithJabOnOddAndSlashOnEvenFrames) {
    Enemy e = Scene(1.f, 3, 2.0f);
    e.control->attackPlayer = true;
    // The timer starts at 1.0 and only counts down in the attack behaviour.
    const int first = FramesUntilSwing(e, 120);
    // Sixty frames bring the timer from 1.0 to zero and the next one swings; the margin of 1
    // absorbs rounding.
    EXPECT_NEAR(first, 61, 1);
    // The wait stops in the frame of the swing, so the frame counter still holds the number that
    // chose the trigger.
    const bool odd = rt->time().frameCount % 2 == 1;
    EXPECT_EQ(e.anim->IsTriggerSet("Jab"), odd);
    EXPECT_EQ(e.anim->IsTriggerSet("Slash"), !odd);
    // The swing reloads the full duration and the same frame already counts down once. That is why
    // the next swing comes 120 frames later and not 121.
    EXPECT_NEAR(e.control->attackTimer, 2.0f - DT, 1e-5f);
    EXPECT_EQ(X(e), 0.f);

    ClearSwing(e);
    const int second = FramesUntilSwing(e, 240);
    EXPECT_NEAR(second, 120, 1);
    EXPECT_EQ(e.anim->IsTriggerSet("Jab"), rt->time().frameCount % 2 == 1);
}

TEST_F(EnemyAiTest, LongSwingAboutToComeIsFinishedAfterThePlayerLeaves) {
    Enemy e = Scene(5.f, 3, 2.0f);
    e.control->attackPlayer = true;
    ASSERT_GT(FramesUntilSwing(e, 120), 0);
    ClearSwing(e);
    Frames(90);  // 1.5 s after the swing: timer at 0.5
    ASSERT_FALSE(Swung(e));
    e.control->attackPlayer = false;
    e.control->followPlayer = true;
    // The timer is at about 0.5, inside the last second of a long duration, so attacking goes on
    // for some 30 frames although only the follow sensor is set.
    const int more = FramesUntilSwing(e, 60);
    EXPECT_NEAR(more, 30, 1);
    EXPECT_EQ(X(e), 0.f);  // stood while finishing
    // The swing has reloaded the timer to nearly 2.0, outside the closing second, so the follow
    // flag decides again.
    Frames(1);
    EXPECT_GT(X(e), 0.f);  // then follows
}

TEST_F(EnemyAiTest, SwingClipArmsTheWeaponAndOtherClipsDisarmAndFaceThePlayer) {
    Enemy e = Scene(-5.f);
    e.control->attackPlayer = true;
    // The controller reads the running clip's name to tell whether a swing is under way, so
    // setting the name is enough to act one out.
    e.anim->currentClip = "SlashMelee2H";
    Frames(1);
    EXPECT_TRUE(e.weapon->enabled);
    EXPECT_TRUE(e.control->isAttacking);
    // The player stands at -5, on the left, yet the enemy keeps facing right until the clip
    // changes.
    EXPECT_EQ(e.object->localScale().x, 1.f);  // no turning during a swing

    e.weapon->enabled = false;  // the player's character takes the hit and switches it off
    Frames(1);
    // Arming it again here would let a single swing hit in frame after frame.
    EXPECT_FALSE(e.weapon->enabled);  // armed once per swing

    e.anim->currentClip = "ReadyMelee2H";
    // Switched on by hand, since it is already off from the step above and the disarming would not
    // show.
    e.weapon->enabled = true;
    Frames(1);
    EXPECT_FALSE(e.weapon->enabled);
    EXPECT_FALSE(e.control->isAttacking);
    EXPECT_EQ(e.object->localScale().x, -1.f);
    EXPECT_EQ(e.effect->getDirection(), game::EFFECT_TURNED_LEFT);
    EXPECT_FLOAT_EQ(e.control->healthBar->localScale().x, 0.005f);
}

TEST_F(EnemyAiTest, WizardsWeaponJumpsOntoThePlayerAtTheFirstSwingFrame) {
    for (bool wizard : {false, true}) {
        SCOPED_TRACE(wizard ? "wizard" : "swordsman");
        // A new enemy for each pass, because the weapon moves on entering a swing. The swordsman's
        // pass shows that the move belongs to the wizard flag alone.
        Enemy e = Scene(4.f);
        e.control->wizard = wizard;
        const engine::Vec3 before = e.weapon->gameObject().position();
        e.control->attackPlayer = true;
        e.anim->currentClip = "JabMeleePaired";
        Frames(1);
        const engine::Vec3 after = e.weapon->gameObject().position();
        EXPECT_EQ(after, wizard ? player->position() : before);
    }
}

TEST_F(EnemyAiTest, FollowWaitsForTheSwingToEndAndStaysWithinTheStoppers) {
    Enemy e = Scene(5.f);
    // The cases below stand the player anywhere: only the flags set here count.
    e.followSensor->enabled = false;
    e.attackSensor->enabled = false;
    // The attack timer rests at exactly 1.0 of 2.0, which is not yet inside the closing second, so
    // the follow flag decides throughout this test.
    e.control->followPlayer = true;
    e.control->isAttacking = true;
    e.anim->currentClip = "SlashMelee1H";
    Frames(3);
    EXPECT_EQ(X(e), 0.f);
    e.anim->currentClip = "ReadyMelee1H";
    // The frame that sees the swing over also walks: the flag is cleared first, and the step of
    // 0.05 follows without a frame's delay.
    Frames(1);
    EXPECT_FALSE(e.control->isAttacking);
    EXPECT_NEAR(X(e), 3.f * DT, 1e-5f);

    struct Case {
        const char* name;
        float enemyX, playerX, expectedDx;
    };
    const Case cases[] = {
        {"player left, room to walk", 0.f, -5.f, -3.f * DT},
        {"at the left stopper", -10.f, -20.f, 0.f},
        {"player right, room to walk", 0.f, 5.f, 3.f * DT},
        {"level with the player walks right", 2.f, 2.f, 3.f * DT},
        {"at the right stopper", 10.f, 20.f, 0.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The enemy is put back in place for each row, as the step of the previous row would
        // otherwise shift it off the stopper.
        e.object->SetPosition({c.enemyX, 0.f, 0.f});
        player->SetPosition({c.playerX, 0.f, 0.f});
        Frames(1);
        EXPECT_NEAR(X(e) - c.enemyX, c.expectedDx, 1e-5f);
        // Held at a stopper, the enemy must also stop its run animation and not run on the spot.
        EXPECT_EQ(e.anim->GetBool("Run"), c.expectedDx != 0.f);
    }
}

TEST_F(EnemyAiTest, PatrolPausesThenWalksToARandomTargetBetweenTheStoppers) {
    // With the player at 50 neither sensor reports him, so patrol stays in charge for the whole
    // test.
    Enemy e = Scene(50.f, 4);
    // Set-up frame chose the first target and started the pause.
    ASSERT_TRUE(e.control->targetSet);
    EXPECT_GE(e.control->targetX, -10.f);
    EXPECT_LE(e.control->targetX, 10.f);
    EXPECT_FLOAT_EQ(e.control->patrolTimer, 1.0f);
    // The random target is replaced by a fixed one on the right, so the direction of the walk is
    // known.
    e.control->targetX = 6.f;
    Frames(59);
    EXPECT_EQ(X(e), 0.f);  // one second of standing
    // The pause of 1.0 s is 60 frames; two more after the 59 get past its end even if rounding
    // delays it by one.
    Frames(2);
    EXPECT_GT(X(e), 0.f);
    EXPECT_EQ(e.object->localScale().x, 1.f);

    struct Case {
        float x;
        bool arrived;
    };
    // Target at 6 with a half window of 0.5, strict on both sides.
    const Case cases[] = {{6.49f, true}, {5.51f, true}, {6.5f, false}, {5.5f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        e.control->targetSet = true;
        e.control->targetX = 6.f;
        // A negative timer means the pause is over, so the frame goes straight to walking or
        // arriving.
        e.control->patrolTimer = -1.f;
        e.object->SetPosition({c.x, 0.f, 0.f});
        Frames(1);
        EXPECT_EQ(e.control->targetSet, !c.arrived);
        // At 6.49 the distance is 0.49, so the enemy has arrived and stands. At 6.5 it is not
        // below 0.5, so it steps left by 4 / 60 to about 6.433.
        const float step = c.arrived ? 0.f : (c.x < 6.f ? 4.f : -4.f) * DT;
        EXPECT_NEAR(X(e), c.x + step, 1e-5f);
    }
    // Arrived: the next frame picks a new target and pauses again.
    e.control->targetSet = false;
    Frames(1);
    EXPECT_TRUE(e.control->targetSet);
    EXPECT_FLOAT_EQ(e.control->patrolTimer, 1.0f);
}

TEST_F(EnemyAiTest, SensorsReportOnlyThePlayerAndEachItsOwnFlag) {
    Enemy e = Scene(50.f);
    // Another figure walking into both sensors changes nothing.
    engine::GameObject& other = rt->CreateObject("Villager");
    // The villager carries the same mover as the player, so the sensors must tell the two apart by
    // more than that.
    other.AddComponent<engine::CharacterMover>();
    other.SetPosition({0.5f, 0.f, 0.f});
    Frames(2);
    EXPECT_FALSE(e.control->followPlayer);
    EXPECT_FALSE(e.control->attackPlayer);

    player->SetPosition({2.5f, 0.f, 0.f});  // follow sensor only
    // Flags change while a frame runs, so each move needs a frame before it can be read.
    Frames(1);
    EXPECT_TRUE(e.control->followPlayer);
    EXPECT_FALSE(e.control->attackPlayer);

    player->SetPosition({0.5f, 0.f, 0.f});  // both
    Frames(1);
    EXPECT_TRUE(e.control->followPlayer);
    EXPECT_TRUE(e.control->attackPlayer);

    player->SetPosition({2.5f, 0.f, 0.f});  // leaves the attack sensor only
    Frames(1);
    EXPECT_TRUE(e.control->followPlayer);
    EXPECT_FALSE(e.control->attackPlayer);

    player->SetPosition({50.f, 0.f, 0.f});
    Frames(1);
    EXPECT_FALSE(e.control->followPlayer);
}

TEST_F(EnemyAiTest, StopsAndDisarmsWhenDeadOrThePlayerIsGone) {
    for (bool removePlayer : {false, true}) {
        SCOPED_TRACE(removePlayer ? "player removed" : "dead");
        Enemy e = Scene(5.f);
        // With the follow flag set, a living enemy with a player would walk, which gives the
        // standing still below its meaning.
        e.control->followPlayer = true;
        if (removePlayer)
            rt->Destroy(player);  // gone at the end of this frame
        else
            e.control->alive = false;
        // This frame lets the removal take effect. The enemy may still walk in it, so the weapon
        // is armed and the position noted only afterwards.
        Frames(1);
        e.weapon->enabled = true;
        const float x0 = X(e);
        Frames(3);
        EXPECT_FALSE(e.weapon->enabled);
        EXPECT_EQ(X(e), x0);
    }
}

TEST_F(EnemyAiTest, SetUpPerSceneKind) {
    // Names beginning with Arc look the stoppers up, ArcEndless alone widens the follow sensor,
    // and Tutorial alone leaves the attack timer untouched.
    struct Case {
        const char* scene;
        bool stoppersByName;
        bool sensorResized;
        float attackTimer;
    };
    const Case cases[] = {
        {"Stage3Zombies", false, false, 1.0f},
        {"ArcTowerMummies", true, false, 1.0f},
        {"ArcEndlessWolves", true, true, 1.0f},
        {"Tutorial", false, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        Open(c.scene);
        // Both stoppers exist in every scene, so an empty reference shows that no lookup was made
        // and not that it failed.
        engine::GameObject& l = rt->CreateObject("StopperLeft");
        engine::GameObject& r = rt->CreateObject("StopperRight");
        rt->CreateObject("Player").SetPosition({50.f, 0.f, 0.f});
        Enemy e = MakeEnemy({0.f, 0.f, 0.f}, 3, 2.0f);
        // The health bar is cleared so that the set-up has to find it as the second child.
        e.control->healthBar = {};
        // Starting from 0 makes the 1.0 in the other scenes visibly the work of the set-up.
        e.control->attackTimer = 0.f;
        // Runs the set-up alone, so the values are read before any behaviour frame can change
        // them.
        rt->RunPendingStarts();
        EXPECT_EQ(e.control->healthBar.get(), e.object->Child(1));
        EXPECT_EQ(e.control->weaponCollider.get(), e.weapon);
        EXPECT_EQ(e.control->stopperLeft.get(), c.stoppersByName ? &l : nullptr);
        EXPECT_EQ(e.control->stopperRight.get(), c.stoppersByName ? &r : nullptr);
        EXPECT_EQ(e.followSensor->size,
                  c.sensorResized ? (engine::Vec3{100.f, 2.8f, 1.f}) : (engine::Vec3{6.f, 2.8f, 1.f}));
        EXPECT_EQ(e.control->attackTimer, c.attackTimer);
    }
}

TEST_F(EnemyAiTest, TutorialEnemySwingsInItsFirstAttackFrame) {
    Enemy e = Scene(1.f, 3, 2.0f, "Tutorial");
    Stoppers(*e.control, -10.f, 10.f);
    e.control->attackPlayer = true;
    // The tutorial's timer starts at 0, so the swing comes at once and not after about 61 frames
    // as elsewhere.
    EXPECT_EQ(FramesUntilSwing(e, 1), 1);
}

TEST_F(EnemyAiTest, EnemyTurnLeavesItsConfiguredManaBarAlone) {
    Enemy e = Scene(5.f);
    engine::GameObject& mana = rt->CreateObject("SomeBar");
    // The twos are a marker: turning an enemy mirrors its health bar but must not write to a mana
    // bar, even when one is assigned.
    mana.SetLocalScale({2.f, 2.f, 2.f});
    e.control->manaBar = mana.ref();
    e.control->Turn(-1.f);
    EXPECT_EQ(mana.localScale(), (engine::Vec3{2.f, 2.f, 2.f}));
    EXPECT_FLOAT_EQ(e.control->healthBar->localScale().x, 0.005f);
}

}  // namespace
}  // namespace control_test
