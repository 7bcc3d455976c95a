// The characters' rig, the game's animation set, on the engine's animator.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/animation/AnimationEventRelay.h"
#include "platform/animation/Animator.h"
#include "platform/core/Content.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/resources/AnimationLibrary.h"
#include "support/EngineRuntime.h"

namespace {

// Runs the rig's controller on a single object, with no scene around it. The tests set animator
// parameters, step the runtime, and read back the clip, the layer states and the events gathered
// by the relay.
class CharacterRigAnimation : public ::testing::Test {
protected:
    void SetUp() override {
        auto content = testing_support::EngineContent();
        std::vector<engine::ContentError> errors;
        content->animations().LoadDirectory(std::string(TOLLIVAR_CONTENT_DIR) + "/animations", errors);
        // The message is built only when the assertion fails, so errors[0] is not read from an
        // empty list.
        ASSERT_TRUE(errors.empty()) << errors[0].ToString();
        rt = std::make_unique<engine::Runtime>(content);
        rt->log().SetEcho(false);
        engine::GameObject& o = rt->CreateObject("Figure");
        auto& relay = o.AddComponent<engine::AnimationEventRelay>();
        anim = &o.AddComponent<engine::Animator>();
        anim->controller = "CharacterRig";
        anim->Restart();
        relay.Subscribe(anim, [this](const std::string& e) { events.push_back(e); });
    }

    // Frames until the base layer is in state, at most five seconds; false when it never gets there.
    bool RunUntil(const std::string& state, float dt) {
        // The state is tested before each step, so a state already reached costs no time. At 1/60
        // the limit is about 300 steps, and the return below covers the last of them.
        for (float t = 0; t <= 5.f; t += dt) {
            if (anim->currentState == state) return true;
            rt->Step(dt);
        }
        return anim->currentState == state;
    }

    std::unique_ptr<engine::Runtime> rt;
    engine::Animator* anim = nullptr;
    std::vector<std::string> events;
};

// The characters' rig: a swing by weapon type, its strike, and back to the stance.
TEST_F(CharacterRigAnimation, TheRigSwingsByWeaponTypeAndReturnsToItsStance) {
    struct Case {
        int weaponType;
        const char* trigger;
        const char* swing;
        const char* stance;
    };
    // Type 2 has swing clips of its own but shares the one-handed stance with type 0, so its
    // stance differs from its swing's suffix.
    const std::vector<Case> cases = {
        {0, "Slash", "SlashMelee1H", "ReadyMelee1H"},     {0, "Jab", "JabMelee1H", "ReadyMelee1H"},
        {1, "Slash", "SlashMelee2H", "ReadyMelee2H"},     {1, "Jab", "JabMelee2H", "ReadyMelee2H"},
        {2, "Slash", "SlashMeleePaired", "ReadyMelee1H"}, {2, "Jab", "JabMeleePaired", "ReadyMelee1H"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.swing);
        anim->Restart();
        anim->SetBool("Ready", true);
        anim->SetInteger("WeaponType", c.weaponType);
        ASSERT_TRUE(RunUntil(c.stance, 1.f / 60));
        // Drops the events of earlier cases and of reaching the stance, so that the list compared
        // below holds this swing alone: exactly one "Hit".
        events.clear();
        anim->SetTrigger(c.trigger);
        rt->Step(1.f / 60);
        EXPECT_EQ(anim->currentClip, c.swing);
        // The clip check above shows that the swing has begun. Without it, this wait could end at
        // once with the figure still in its old stance.
        ASSERT_TRUE(RunUntil(c.stance, 1.f / 60));
        EXPECT_EQ(events, std::vector<std::string>{"Hit"});
    }
}

TEST_F(CharacterRigAnimation, TheRigRunsJumpsFlinchesAndDies) {
    anim->SetBool("Ready", true);
    anim->SetBool("Run", true);
    ASSERT_TRUE(RunUntil("Run", 1.f / 60));
    anim->SetBool("Jump", true);
    ASSERT_TRUE(RunUntil("Jump", 1.f / 60));
    anim->SetBool("Jump", false);
    ASSERT_TRUE(RunUntil("Run", 1.f / 60));
    anim->SetTrigger("Impact");
    rt->Step(1.f / 60);
    EXPECT_EQ(anim->currentClip, "Run");  // the hit reaction plays on top
    // Layer 1 carries the flinch while the base layer keeps running.
    EXPECT_EQ(anim->stateName(1), "Impact");
    anim->SetBool("Die", true);
    rt->Step(1.f / 60);
    EXPECT_EQ(anim->currentClip, "Death");
    // Death must be final: for two seconds neither the new trigger nor Ready and Run, which are
    // still set, may bring the figure out of it.
    anim->SetTrigger("Slash");
    for (int i = 0; i < 120; ++i) rt->Step(1.f / 60);
    EXPECT_EQ(anim->currentClip, "Death");
}

}  // namespace
