/*
 * Plays one attack in a loaded level for each melee weapon type and checks that the clip's suffix
 * matches the type. Each case has a runtime of its own, so no animation state carries over. The
 * type is set first, then half a second passes for the figure to get ready, and only then is the
 * attack requested.
 */
#include <gtest/gtest.h>

#include "character/Character.h"
#include "character/WeaponControls.h"
#include "platform/animation/Animator.h"
#include "support/TestRuntime.h"

namespace game {

// The clip set of a swing follows the weapon type the figure holds at that moment.
TEST(WeaponTypeSwing, SwingClipsFollowTheWeaponType) {
    const std::vector<std::pair<int, std::string>> cases = {
        {engine::CharacterRig::MELEE_1H, "Melee1H"},
        {engine::CharacterRig::MELEE_2H, "Melee2H"},
        {engine::CharacterRig::MELEE_PAIRED, "MeleePaired"},
    };
    for (const auto& [type, suffix] : cases) {
        auto rt = testing_support::MakeRuntime(testing_support::GameContent());
        rt->LoadScene("Level1Skeletons");
        rt->FlushSceneLoad();
        rt->Step(1.f / 60);
        engine::GameObject* player = rt->Find("Player");
        ASSERT_NE(player, nullptr);
        auto* hero = player->GetComponent<Character>();
        hero->weaponType = type;
        for (int i = 0; i < 30; ++i) rt->Step(1.f / 60);  // ready
        player->GetComponent<WeaponControls>()->setPunch();
        std::string clip;
        auto swinging = [&] { return clip.rfind("Slash", 0) == 0 || clip.rfind("Jab", 0) == 0; };
        // Stops at the first swing clip, before later frames can replace it. If none appears in
        // ten frames, the last clip seen fails the check below.
        for (int i = 0; i < 10 && !swinging(); ++i) {
            rt->Step(1.f / 60);
            clip = hero->animator->currentClip;
        }
        EXPECT_TRUE(clip == "Slash" + suffix || clip == "Jab" + suffix)
            << "type " << type << " played " << clip;
    }
}

}  // namespace game
