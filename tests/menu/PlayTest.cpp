#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "character/Character.h"
#include "level/LevelManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/ui/Button.h"
#include "support/TestRuntime.h"

using engine::GameObject;
using engine::Runtime;

namespace {

constexpr float kFrame = 1.f / 60;

// A stage with the player's level as he would arrive there: the later kinds come after the
// earlier tours, and two stages bring about one level.
struct Stage {
    std::string scene;
    int kind;
    int playerLevel;
};

std::vector<Stage> WorldTour() {
    std::vector<Stage> out;
    const char* words[] = {"Skeletons", "Mummies", "Zombies", "Wolves"};
    for (int kind = 0; kind < 4; ++kind)
        for (int stage = 1; stage <= 10; ++stage)
            out.push_back(
                {"Level" + std::to_string(stage) + words[kind], kind, 1 + 2 * kind + (stage - 1) / 2});
    return out;
}

void Click(Runtime& rt, const char* name) {
    if (GameObject* o = rt.Find(name))
        if (auto* b = o->GetComponent<engine::Button>()) b->Click();
}

// Plays as a player does: walks to the nearest enemy, faces it and swings, casts a spell when
// two or more are close, drinks a potion when low. Returns the seconds it took to win, or a
// negative number when the player died or ran out of time.
float Fight(Runtime& rt, float limit) {
    auto& input = rt.input();
    const char* spells[] = {"SpellFire", "SpellLightning", "SpellWater"};
    int spell = 0;
    float nextCast = 0.f, nextPotion = 0.f;
    for (float t = 0.f; t < limit; t += kFrame) {
        GameObject* player = rt.Find("Player");
        auto* me = player ? player->GetComponent<game::Character>() : nullptr;
        if (!me || !me->alive) return -1.f;
        if (rt.Find("SuccessWindow")) return t;
        const float x = player->position().x;
        float nearest = std::numeric_limits<float>::max();
        int close = 0;
        // Enemies of the stage, of tower waves and of spawners alike.
        for (GameObject* root : rt.Roots())
            for (auto* c : root->GetComponentsInChildren<game::Character>())
                if (c->enemy && c->alive) {
                    const float dx = c->gameObject().position().x - x;
                    if (std::fabs(dx) < std::fabs(nearest)) nearest = dx;
                    if (std::fabs(dx) < 3.f) ++close;
                }
        const bool facingRight = player->localScale().x >= 0.f;
        const bool far = std::fabs(nearest) > 1.6f && nearest != std::numeric_limits<float>::max();
        const bool turn = !far && (nearest > 0.f) != facingRight;
        input.SetKey("Right", (far || turn) && nearest > 0.f);
        input.SetKey("Left", (far || turn) && nearest < 0.f);
        input.SetKey("A", !far);
        if (close >= 2 && t >= nextCast) {
            Click(rt, spells[spell++ % 3]);
            nextCast = t + 2.f;
        }
        if (me->health * 3 < me->healthMax && t >= nextPotion) {
            Click(rt, "HPotion");
            nextPotion = t + 3.f;
        }
        rt.Step(kFrame);
    }
    return -1.f;
}

std::unique_ptr<Runtime> Arrive(const std::string& scene, int kind, int playerLevel, std::uint64_t seed) {
    auto rt = testing_support::MakeRuntime(testing_support::GameContent(), seed);
    auto& prefs = rt->prefs();
    for (int k = 0; k < 4; ++k) prefs.SetInt("HighestLevel" + std::to_string(k), 1);
    prefs.SetInt("HighestStage" + std::to_string(kind), 10);
    prefs.SetInt("Lvl", playerLevel);
    // The last stage of a kind is its hardest: a player comes to it with the four potions the
    // shop sells at most.
    prefs.SetInt("amnHPotions", scene.rfind("Level10", 0) == 0 ? 4 : 2);
    rt->LoadScene(scene);
    rt->FlushSceneLoad();
    rt->Step(kFrame);
    return rt;
}

class WorldTourStage : public testing::TestWithParam<Stage> {};

// Every stage is won by a player of the level he would have there, on a few seeds, in a few
// minutes at most.
TEST_P(WorldTourStage, IsWinnable) {
    const Stage& s = GetParam();
    for (std::uint64_t seed : {1u, 2u}) {
        SCOPED_TRACE(seed);
        auto rt = Arrive(s.scene, s.kind, s.playerLevel, seed);
        const float took = Fight(*rt, 240.f);
        RecordProperty("seconds" + std::to_string(seed), std::to_string(static_cast<int>(took)));
        EXPECT_GT(took, 0.f)
            << "killed " << rt->Find("GameManager")->GetComponent<game::LevelManager>()->getKilledEnemies();
    }
}

// A tower visit (three or four stages of waves) is won by a player who has been through the
// kind's world tour.
TEST(ArcadeScenes, EveryTowerVisitIsWinnable) {
    const char* words[] = {"Skeletons", "Mummies", "Zombies", "Wolves"};
    for (int kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE(words[kind]);
        auto rt = Arrive(std::string("ArcTower") + words[kind], kind, 4 + 2 * kind, 1);
        EXPECT_GT(Fight(*rt, 300.f), 0.f);
        EXPECT_EQ(rt->prefs().GetInt("HighestArcTowerShow" + std::to_string(kind)), 5);
    }
}

// Endless arenas are never won: a player of the same level holds out for a minute and a half
// and sets a highscore of several kills.
TEST(ArcadeScenes, EveryEndlessArenaGivesAFight) {
    const char* words[] = {"Skeletons", "Mummies", "Zombies", "Wolves"};
    for (int kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE(words[kind]);
        auto rt = Arrive(std::string("ArcEndless") + words[kind], kind, 4 + 2 * kind, 1);
        EXPECT_LT(Fight(*rt, 90.f), 0.f);
        EXPECT_GE(rt->prefs().GetInt("HighestArcEndless" + std::to_string(kind)), 5);
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, WorldTourStage, testing::ValuesIn(WorldTour()),
                         [](const testing::TestParamInfo<Stage>& info) { return info.param.scene; });

}  // namespace
