// The top bar shows the hero's bars with their numbers, the kills against the goal and the coins
// of this level as they change.
#include <gtest/gtest.h>

#include "character/Character.h"
#include "level/LevelNames.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "support/TestRuntime.h"

namespace game {

TEST(HudTopBar, ShowsTheBarsTheGoalAndTheCoins) {
    auto rt = testing_support::MakeRuntime(testing_support::GameContent());
    rt->Prefs().SetInt("HighestLevel0", 1);
    rt->LoadScene("Level1Skeletons");
    rt->FlushSceneLoad();
    rt->Step(1.f / 60.f);
    auto text = [&](const char* name) { return rt->Find(name)->GetComponent<engine::Text>()->text; };
    EXPECT_EQ(text("KillsText"), "Kills 0 / 3");
    EXPECT_EQ(text("CoinsText"), "Coins 0");
    auto& player = *rt->Find(OBJ_PLAYER)->GetComponent<Character>();
    EXPECT_EQ(text("HealthText"),
              std::to_string(player.healthMax) + " / " + std::to_string(player.healthMax));
    player.health = player.healthMax / 4;
    player.mana = 0;
    rt->Step(1.f / 60.f);
    EXPECT_EQ(text("HealthText"), std::to_string(player.health) + " / " + std::to_string(player.healthMax));
    EXPECT_NEAR(rt->Find("HealthFill")->GetComponent<engine::Image>()->fillAmount, 0.25f, 0.02f);
    EXPECT_EQ(text("ManaText"), "0 / " + std::to_string(player.manaMax));
    EXPECT_EQ(rt->Find("ManaFill")->GetComponent<engine::Image>()->fillAmount, 0.f);
    // A fallen enemy counts once its death is through.
    rt->CallOperation(*rt->Find("Enemies")->GetComponentsInChildren<Character>().front(), "death", {});
    for (int i = 0; i < 180; ++i) rt->Step(1.f / 60.f);
    EXPECT_EQ(text("KillsText"), "Kills 1 / 3");
}

TEST(HudTopBar, AnEndlessArenaShowsItsKillsAndBest) {
    auto rt = testing_support::MakeRuntime(testing_support::GameContent());
    rt->Prefs().SetInt("HighestArcEndless0", 12);
    rt->LoadScene("ArcEndlessSkeletons");
    rt->FlushSceneLoad();
    rt->Step(1.f / 60.f);
    EXPECT_EQ(rt->Find("KillsText")->GetComponent<engine::Text>()->text, "Kills 0  Best 12");
}

}  // namespace game
