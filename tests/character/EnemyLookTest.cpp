/*
 * Checks the look of the enemy templates and fighting scenes against naming rules: sprite paths
 * are built from the kind's name and compared with what the content holds. The first test also
 * starts each enemy's controller, so that the weapon it finds can be measured from the enemy's
 * feet. Content is loaded once per test and shared, while each template or scene gets its own
 * runtime.
 */
#include <gtest/gtest.h>

#include <string>

#include "character/Character.h"
#include "character/CharacterControl.h"
#include "platform/core/Content.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/SpriteRenderer.h"
#include "support/TestRuntime.h"

namespace {

// Searches depth first and returns the first match, or null. The starting object itself is not
// compared, only what hangs below it.
const engine::GameObject* Below(const engine::GameObject& o, const std::string& name) {
    for (const engine::GameObject* child : o.children()) {
        if (child->name() == name) return child;
        if (const engine::GameObject* found = Below(*child, name)) return found;
    }
    return nullptr;
}

// These words build both template names and sprite paths, so they must match the content letter
// for letter.
const char* const KINDS[] = {"Skeleton", "Mummy", "Zombie", "Wolf"};

// Gives nine names for a kind, for Wolf: Wolf1 to Wolf7, then WolfBoss1 and WolfBoss2.
std::vector<std::string> EnemyTemplates(const std::string& kind) {
    std::vector<std::string> names;
    for (int i = 1; i <= 7; ++i) names.push_back(kind + std::to_string(i));
    names.push_back(kind + "Boss1");
    names.push_back(kind + "Boss2");
    return names;
}

// However an enemy kind lays out its body, its blow lands where it always has: the reach is found
// by the control and stands 0.9 ahead and 1.2 up from the enemy's feet.
TEST(EnemyLook, EveryEnemyWearsItsKindAndKeepsItsReach) {
    auto content = testing_support::GameContent();
    for (const char* kind : KINDS)
        for (const std::string& name : EnemyTemplates(kind)) {
            SCOPED_TRACE(name);
            const engine::Template* t = content->FindTemplate(name);
            ASSERT_NE(t, nullptr);
            // A new runtime for each template keeps earlier enemies out of the measurement.
            auto rt = testing_support::MakeRuntime(content);
            // Placed at 3 and not at the origin, so the reach must move with the enemy: 3 + 0.9
            // gives the 3.9 expected below.
            engine::GameObject* enemy = rt->Instantiate(*t, engine::Vec3{3.f, 0.f, 0.f});
            ASSERT_NE(enemy, nullptr);
            // The reach is read from the controller, whose start looks for it, so the starts have
            // to run first.
            rt->RunPendingStarts();

            auto* control = enemy->GetComponent<game::CharacterControl>();
            ASSERT_NE(control, nullptr);
            engine::SphereCollider* reach = control->weaponCollider.get();
            ASSERT_NE(reach, nullptr);
            EXPECT_EQ(reach->gameObject().tag(), "EnemyWeapon");
            const engine::Vec3 at = reach->gameObject().position();
            EXPECT_NEAR(at.x, 3.9f, 1e-4f);
            EXPECT_NEAR(at.y, 1.2f, 1e-4f);

            const auto* rig = enemy->GetComponent<game::Character>();
            ASSERT_NE(rig, nullptr);
            const bool boss = name.find("Boss") != std::string::npos;
            // Both bosses of a kind share one folder: MummyBoss2 expects Figures/MummyBoss/ and
            // Mummy4 expects Figures/Mummy/.
            const std::string body = std::string("Figures/") + kind + (boss ? "Boss/" : "/");
            for (const std::string& part : rig->parts) {
                const auto& shown = rig->SpritesOn(part);
                ASSERT_FALSE(shown.empty()) << part;
                // Only the first sprite on a part has to be the body; further sprites on it are
                // not checked.
                EXPECT_EQ(shown.front(), body + part);
                // Each body part has its object in the figure, so it is drawn.
                EXPECT_NE(Below(*enemy, part), nullptr) << part;
            }
        }
}

// Every fighting scene stands in its kind's world, told apart by its ground and sky.
TEST(EnemyLook, EveryFightingSceneHasItsKindsBackdrop) {
    auto content = testing_support::GameContent();
    // The first word ends the scene names and the second names the world's sprite folder; they are
    // equal now but used separately.
    const std::pair<const char*, const char*> kinds[] = {
        {"Skeletons", "Skeletons"}, {"Mummies", "Mummies"}, {"Zombies", "Zombies"}, {"Wolves", "Wolves"}};
    for (const auto& [word, world] : kinds) {
        // Each kind has twelve scenes: these two and ten levels, such as Level3Wolves.
        std::vector<std::string> scenes = {std::string("ArcTower") + word, std::string("ArcEndless") + word};
        for (int i = 1; i <= 10; ++i) scenes.push_back("Level" + std::to_string(i) + word);
        for (const std::string& scene : scenes) {
            SCOPED_TRACE(scene);
            auto rt = testing_support::MakeRuntime(content);
            rt->LoadScene(scene);
            // Completes the requested load, so that the scene's objects exist before they are
            // searched for.
            rt->FlushSceneLoad();
            engine::GameObject* backdrop = rt->Find("Backdrop");
            ASSERT_NE(backdrop, nullptr);
            engine::GameObject* ground = backdrop->FindChild("Ground");
            ASSERT_NE(ground, nullptr);
            auto* sprite = ground->GetComponent<engine::SpriteRenderer>();
            ASSERT_NE(sprite, nullptr);
            EXPECT_EQ(sprite->sprite, std::string("World/") + world + "/Ground");
        }
    }
}

}  // namespace
