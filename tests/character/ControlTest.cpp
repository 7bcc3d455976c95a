/*
 * Steps a player figure frame by frame and checks how it runs, jumps, slides, turns and sets
 * itself up. Most tests start from a figure settled on the floor, then hold keys or call the
 * controller's setters, advance a number of frames and read back position, animator flags, bar
 * scales and effect direction. Keys and button flags stay as set until a test changes them, so the
 * order of input changes and frames is part of what is tested. Expected distances are speed times
 * frames times DT, where DT is a sixtieth of a second.
 */
#include <gtest/gtest.h>

#include "character/ControlFixture.h"
#include "platform/ui/Button.h"
#include "state/Constants.h"

namespace control_test {
namespace {

// Tolerance for vertical speeds read straight from the controller; distances summed over many
// frames use a wider one.
constexpr float EPS = 1e-4f;

class PlayerControlTest : public ControlFixture {
protected:
    // A player standing on the floor, facing right.
    Figure StandingPlayer(int speed = 5, int level = 1, int walkSpeedInc = 0) {
        // The scene and the floor come before the figure, so that it has something to land on.
        Open("Stage1Skeletons", level);
        Ground();
        Figure p = Player({0.f, 0.f, 0.f}, speed, walkSpeedInc);
        // These frames run the set-up and let the figure settle, so callers may count on it being
        // grounded.
        Frames(3);
        return p;
    }
    // Dereferences the lookup directly, so the figure must have a mover.
    engine::CharacterMover& Mover(const Figure& p) {
        return *p.object->GetComponent<engine::CharacterMover>();
    }
    float X(const Figure& p) { return p.object->position().x; }
};

// The direction is -1, 0 or 1: it scales the expected distance and also tells whether the run flag
// should be on.
struct RunCase {
    const char* name;
    bool keyLeft, keyRight, guiLeft, guiRight;
    int direction;
};

TEST_F(PlayerControlTest, RunsFromKeysAndOnScreenButtons) {
    const RunCase cases[] = {
        {"left key", true, false, false, false, -1},
        {"right key", false, true, false, false, 1},
        {"both keys run right", true, true, false, false, 1},
        {"left button", false, false, true, false, -1},
        {"left key with right button runs right", true, false, false, true, 1},
        {"nothing held stands", false, false, false, false, 0},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a new figure, and all four inputs are written below, so nothing held in
        // the previous row carries over.
        Figure p = StandingPlayer();
        rt->input().SetKey("Left", c.keyLeft);
        rt->input().SetKey("Right", c.keyRight);
        p.control->setLeftRun(c.guiLeft);
        p.control->setRightRun(c.guiRight);
        const float x0 = X(p);
        Frames(30);
        // At speed 5, 30 frames are half a second, so a run covers 2.5 units and standing covers
        // 0.
        EXPECT_NEAR(X(p) - x0, c.direction * 5.f * 30 * DT, 1e-3f);
        EXPECT_EQ(p.anim->GetBool("Run"), c.direction != 0);
        EXPECT_FALSE(p.anim->GetBool("Jump"));
        // Direction 0 maps to 1 because a figure that never ran keeps its starting side, the
        // right.
        const int facing = c.direction < 0 ? -1 : 1;
        EXPECT_EQ(p.object->localScale().x, static_cast<float>(facing));
        EXPECT_EQ(p.effect->getDirection(), facing);
        // The bars are counter-flipped, so they read the same way in either facing.
        EXPECT_FLOAT_EQ(p.control->healthBar->localScale().x, -0.005f * static_cast<float>(facing));
        EXPECT_FLOAT_EQ(p.control->manaBar->localScale().x, -0.005f * static_cast<float>(facing));
    }
}

TEST_F(PlayerControlTest, HeldButtonBindingsDriveTheRunAndReleaseStopsOnlyWithoutTheKey) {
    Figure p = StandingPlayer();
    engine::GameObject& runLeft = rt->CreateObject("RunLeft");
    auto& button = runLeft.AddComponent<engine::Button>();
    // The binding reaches its target through component and method names, so renaming setLeftRun
    // means changing these strings too.
    button.onPress.push_back({p.object->ref(), "CharacterControl", "setLeftRun", engine::Value::Bool(true)});
    button.onRelease.push_back(
        {p.object->ref(), "CharacterControl", "setLeftRun", engine::Value::Bool(false)});

    ASSERT_TRUE(button.Press());
    EXPECT_TRUE(p.control->guiLeftButton);
    // The key goes down before the button is released, so the release has a second source of
    // running that it must not cancel.
    rt->input().SetKey("Left", true);
    ASSERT_TRUE(button.Release());
    EXPECT_FALSE(p.control->guiLeftButton);
    float x0 = X(p);
    Frames(10);
    // Ten frames at speed 5 cover about 0.83 units, so the limit of 0.5 leaves room for a late
    // start.
    EXPECT_LT(X(p), x0 - 0.5f);  // the key still runs

    rt->input().SetKey("Left", false);
    // One frame lets the controller notice the released key before the resting position is taken.
    Frames(1);
    x0 = X(p);
    Frames(10);
    EXPECT_NEAR(X(p), x0, 1e-4f);
    EXPECT_FALSE(p.anim->GetBool("Run"));
}

TEST_F(PlayerControlTest, ConfiguredKeysReplaceTheArrows) {
    Figure p = StandingPlayer();
    // The new name replaces the arrow instead of joining it: the held arrow moves nothing until A
    // goes down.
    p.control->LeftButton = "A";
    rt->input().SetKey("Left", true);
    float x0 = X(p);
    Frames(5);
    EXPECT_NEAR(X(p), x0, 1e-4f);
    rt->input().SetKey("A", true);
    Frames(5);
    EXPECT_LT(X(p), x0);
}

TEST_F(PlayerControlTest, JumpStartsFromLevelBonusAndFallsUnderGravityWithoutSteering) {
    // Level 2 with a bonus of 3 per level: walkSpeed 3; 3 / 2 = 1, plus 2 x 5.
    Figure p = StandingPlayer(5, 2, 3);
    ASSERT_EQ(p.control->walkSpeed, 3);
    ASSERT_TRUE(Mover(p).isGrounded());

    rt->input().SetKey("Space", true);
    Frames(1);
    // Gravity already acts in the frame of the take-off: 11 - 25 / 60 is about 10.58.
    EXPECT_NEAR(p.control->_speed.y, 11.f - 25.f * DT, EPS);
    EXPECT_FALSE(Mover(p).isGrounded());

    // Held jump and a run key in the air change nothing: no second jump, no steering.
    rt->input().SetKey("Left", true);
    Frames(1);
    EXPECT_NEAR(p.control->_speed.y, 11.f - 2 * 25.f * DT, EPS);
    EXPECT_EQ(p.control->_speed.x, 0.f);
    EXPECT_TRUE(p.anim->GetBool("Jump"));
    EXPECT_FALSE(p.anim->GetBool("Run"));

    rt->input().SetKey("Space", false);
    rt->input().SetKey("Left", false);
    const float peakTime = 11.f / 25.f;
    // Rising takes 11 / 25 = 0.44 s and falling the same, which is 52.8 frames, cut to 52; the
    // extra 10 cover rounding and the landing itself.
    Frames(static_cast<int>(2 * peakTime / DT) + 10);
    EXPECT_TRUE(Mover(p).isGrounded());
    EXPECT_NEAR(p.object->position().y, 0.f, 0.05f);
    EXPECT_NEAR(X(p), 0.f, 1e-4f);
    EXPECT_FALSE(p.anim->GetBool("Jump"));
}

TEST_F(PlayerControlTest, JumpWhileRunningKeepsTheRunSpeedInTheAir) {
    Figure p = StandingPlayer();
    rt->input().SetKey("Right", true);
    rt->input().SetKey("Space", true);
    // Both keys are taken in the same frame, so the jump leaves the floor with the run speed
    // already in it.
    Frames(1);
    rt->input().SetKey("Right", false);
    rt->input().SetKey("Left", true);
    const float x0 = X(p);
    Frames(10);
    // The speed from take-off carries on to the right, 10 frames at 5 being about 0.83 units,
    // although only the left key is now held.
    EXPECT_NEAR(X(p) - x0, 5.f * 10 * DT, 1e-3f);
    EXPECT_EQ(p.object->localScale().x, 1.f);
}

TEST_F(PlayerControlTest, SlideGoesAgainstTheFacingAtThreeTimesTheRunSpeedForATenthOfASecond) {
    Figure p = StandingPlayer();
    const float x0 = X(p);
    p.control->setSliding(true);
    ASSERT_TRUE(p.control->sliding);
    int frames = 0;
    // The cap of 100 turns a slide that never ends into a failed check instead of an endless loop.
    while (p.control->sliding && frames < 100) {
        Frames(1);
        ++frames;
        if (p.control->sliding) {
            EXPECT_TRUE(p.anim->GetBool("Jump"));
        }
    }
    // 0.1 s of frames, give or take the last frame's rounding.
    EXPECT_GE(frames, 6);
    EXPECT_LE(frames, 7);
    // Three times the run speed of 5 is 15, or 0.25 a frame, so 6 frames give -1.5. The frame that
    // ends the slide still moves, which is why it is counted.
    EXPECT_NEAR(X(p) - x0, -15.f * frames * DT, 1e-3f);
    EXPECT_EQ(p.object->localScale().x, 1.f);  // the facing stays
    EXPECT_EQ(p.effect->getDirection(), game::EFFECT_TURNED_RIGHT);
}

TEST_F(PlayerControlTest, SlideFacingLeftGoesRight) {
    Figure p = StandingPlayer();
    // Calling Turn directly changes the facing without walking, so the starting position stays
    // clear of any run.
    p.control->Turn(-1.f);
    const float x0 = X(p);
    p.control->setSliding(true);
    Frames(3);
    EXPECT_NEAR(X(p) - x0, 15.f * 3 * DT, 1e-3f);
}

TEST_F(PlayerControlTest, SecondSlideWithinTheCooldownOrInTheAirIsRefused) {
    Figure p = StandingPlayer();
    p.control->setSliding(true);
    Frames(54);  // 0.9 s after the first start, back on the floor
    ASSERT_FALSE(p.control->sliding);
    ASSERT_TRUE(Mover(p).isGrounded());
    // The lock outlasts the slide: the slide takes 0.1 s of the 1.0 s lock, so a figure at rest on
    // the floor can still be refused.
    EXPECT_GT(p.control->slideDurLocked, 0.f);
    p.control->setSliding(true);
    EXPECT_FALSE(p.control->sliding);

    // 54 + 8 frames are about 1.03 s, past the lock of 1.0 s, so the next refusal can only come
    // from being in the air.
    Frames(8);
    ASSERT_LE(p.control->slideDurLocked, 0.f);
    rt->input().SetKey("Space", true);
    Frames(2);
    rt->input().SetKey("Space", false);
    ASSERT_FALSE(Mover(p).isGrounded());
    p.control->setSliding(true);
    EXPECT_FALSE(p.control->sliding);

    Frames(60);
    ASSERT_TRUE(Mover(p).isGrounded());
    p.control->setSliding(true);
    EXPECT_TRUE(p.control->sliding);
    // An accepted start loads both timers in full, while a refused one leaves the figure not
    // sliding.
    EXPECT_FLOAT_EQ(p.control->slideDur, 0.1f);
    EXPECT_FLOAT_EQ(p.control->slideDurLocked, 1.0f);
}

TEST_F(PlayerControlTest, TurnFlipsOnlyOnAChangeOfSignAndResetsTheVerticalScale) {
    Figure p = StandingPlayer();
    p.object->SetLocalScale({1.f, 2.f, 1.f});

    // Only the sign counts: -0.5 gives a horizontal scale of -1, and the vertical 2 is written
    // back to 1.
    p.control->Turn(-0.5f);
    EXPECT_EQ(p.object->localScale(), (engine::Vec3{-1.f, 1.f, 1.f}));
    EXPECT_EQ(p.control->healthBar->localScale(), (engine::Vec3{0.005f, 0.005f, 1.f}));
    EXPECT_EQ(p.control->manaBar->localScale(), (engine::Vec3{0.005f, 0.005f, 1.f}));
    EXPECT_EQ(p.effect->getDirection(), game::EFFECT_TURNED_LEFT);

    // Same way again, or no way at all: nothing is touched.
    p.object->SetLocalScale({-1.f, 3.f, 1.f});
    // The sevens are a marker that any real turn would overwrite.
    p.control->healthBar->SetLocalScale({7.f, 7.f, 7.f});
    p.control->Turn(-4.f);
    p.control->Turn(0.f);
    EXPECT_EQ(p.object->localScale(), (engine::Vec3{-1.f, 3.f, 1.f}));
    EXPECT_EQ(p.control->healthBar->localScale(), (engine::Vec3{7.f, 7.f, 7.f}));

    p.control->Turn(2.f);
    EXPECT_EQ(p.object->localScale(), (engine::Vec3{1.f, 1.f, 1.f}));
    EXPECT_EQ(p.control->healthBar->localScale(), (engine::Vec3{-0.005f, 0.005f, 1.f}));
    EXPECT_EQ(p.effect->getDirection(), game::EFFECT_TURNED_RIGHT);
}

TEST_F(PlayerControlTest, SetUpFacesBarsAndEffectByTheStartScaleExceptInTheTutorial) {
    struct Case {
        const char* scene;
        float startScale;
        float barX;  // expected bar scale after set-up
        int effectDir;
    };
    const Case cases[] = {
        {"Stage1Skeletons", -1.f, 0.005f, game::EFFECT_TURNED_LEFT},
        {"Stage1Skeletons", 1.f, -0.005f, game::EFFECT_TURNED_RIGHT},
        {"Tutorial", -1.f, 0.3f, game::EFFECT_TURNED_RIGHT},  // configured values stay
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " " + std::to_string(c.startScale));
        Open(c.scene);
        Ground();
        Figure p = Player({0.f, 0.f, 0.f}, 5);
        // The scales are written after the figure is built but before its first frame, because the
        // set-up in that frame reads the start scale and rewrites the bars.
        p.object->SetLocalScale({c.startScale, 1.f, 1.f});
        p.control->healthBar->SetLocalScale({0.3f, 0.3f, 1.f});
        p.control->manaBar->SetLocalScale({0.3f, 0.3f, 1.f});
        Frames(1);
        EXPECT_FLOAT_EQ(p.control->healthBar->localScale().x, c.barX);
        EXPECT_FLOAT_EQ(p.control->manaBar->localScale().x, c.barX);
        EXPECT_EQ(p.effect->getDirection(), c.effectDir);
        EXPECT_TRUE(p.anim->GetBool("Ready"));
    }
}

TEST_F(PlayerControlTest, DeadOrPreviewControllerIgnoresInput) {
    Figure p = StandingPlayer();
    p.control->setDeath(true);
    EXPECT_FALSE(p.control->alive);
    rt->input().SetKey("Right", true);
    const float x0 = X(p);
    Frames(10);
    EXPECT_EQ(X(p), x0);
    // The right key is still held from before, so coming back to life resumes the run without a
    // new press.
    p.control->setDeath(false);
    Frames(10);
    EXPECT_GT(X(p), x0);
}

}  // namespace
}  // namespace control_test
