// The top bar shows the hero's bars with their numbers, the kills against the goal and the coins
// of this level as they change.
#include <gtest/gtest.h>

#include "character/Character.h"
#include "level/LevelNames.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "support/TestRuntime.h"

namespace game {

TEST(HudTopBar, ShowsTheBarsTheGoalAndTheCoins) {
    auto rt = testing_support::MakeRuntime(testing_support::GameContent());
    // The preferences are written before the scene is loaded, so the level finds them in place
    // when it starts.
    rt->prefs().SetInt("HighestLevel0", 1);
    rt->LoadScene("Level1Skeletons");
    rt->FlushSceneLoad();
    rt->Step(1.f / 60.f);
    // Looks the text up anew and returns a copy, so each call shows the state after the latest
    // frame.
    auto text = [&](const char* name) { return rt->Find(name)->GetComponent<engine::Text>()->text; };
    EXPECT_EQ(text("KillsText"), "Kills 0 / 3");
    EXPECT_EQ(text("CoinsText"), "Coins 0");
    auto& player = *rt->Find(OBJ_PLAYER)->GetComponent<Character>();
    EXPECT_EQ(text("HealthText"),
              std::to_string(player.healthMax) + " / " + std::to_string(player.healthMax));
    // The fields are changed directly, and the bar must follow within one frame without being
    // told. The division drops the remainder, hence the tolerance on the fill: a quarter of 110
    // gives 27, a share of 0.245.
    player.health = player.healthMax / 4;
    player.mana = 0;
    rt->Step(1.f / 60.f);
    EXPECT_EQ(text("HealthText"), std::to_string(player.health) + " / " + std::to_string(player.healthMax));
    EXPECT_NEAR(rt->Find("HealthFill")->GetComponent<engine::Image>()->fillAmount, 0.25f, 0.02f);
    EXPECT_EQ(text("ManaText"), "0 / " + std::to_string(player.manaMax));
    EXPECT_EQ(rt->Find("ManaFill")->GetComponent<engine::Image>()->fillAmount, 0.f);
    // A fallen enemy counts once its death is through.
    rt->CallOperation(*rt->Find("Enemies")->GetComponentsInChildren<Character>().front(), "death", {});
    // Three seconds of frames leave the death time to finish.
    for (int i = 0; i < 180; ++i) rt->Step(1.f / 60.f);
    EXPECT_EQ(text("KillsText"), "Kills 1 / 3");
}

// The potion buttons show flasks, dimmed as their buttons are when none is left.
TEST(HudTopBar, PotionFlasksDimWithTheirButtons) {
    auto rt = testing_support::MakeRuntime(testing_support::GameContent());
    rt->prefs().SetInt("HighestLevel0", 1);
    // One health potion and no entry for mana potions: one flask starts lit and the other dimmed.
    rt->prefs().SetInt("amnHPotions", 1);
    rt->LoadScene("Level1Skeletons");
    rt->FlushSceneLoad();
    rt->Step(1.f / 60.f);
    auto alpha = [&](const char* name) { return rt->Find(name)->GetComponent<engine::Image>()->color.a; };
    // Compared with its own button, not with a fixed value, because the flask has to follow
    // whatever the button shows.
    EXPECT_FLOAT_EQ(alpha("HPotionFlask"), alpha("HPotion"));
    EXPECT_FLOAT_EQ(alpha("MPotionFlask"), 0.5f) << "no mana potion";
    // The player is hurt before the click, so that the potion has health to restore.
    rt->Find(OBJ_PLAYER)->GetComponent<Character>()->health = 10;
    rt->Find("HPotion")->GetComponent<engine::Button>()->Click();
    rt->Step(1.f / 60.f);
    EXPECT_FLOAT_EQ(alpha("HPotionFlask"), 0.5f) << "the last one drunk";
}

TEST(HudTopBar, AnEndlessArenaShowsItsKillsAndBest) {
    auto rt = testing_support::MakeRuntime(testing_support::GameContent());
    // The best score is stored before loading and must come back in the text beside the kills of
    // this visit.
    rt->prefs().SetInt("HighestArcEndless0", 12);
    rt->LoadScene("ArcEndlessSkeletons");
    rt->FlushSceneLoad();
    rt->Step(1.f / 60.f);
    EXPECT_EQ(rt->Find("KillsText")->GetComponent<engine::Text>()->text, "Kills 0  Best 12");
    // The score says what it is, clear of the top bar and the pause button.
    engine::GameObject* caption = rt->Find("tScoreCaption");
    ASSERT_NE(caption, nullptr) << "shown with the score";
    EXPECT_EQ(caption->GetComponent<engine::Text>()->text, "Score");
    const auto rect = [&](const char* name) {
        return rt->Find(name)->GetComponent<engine::RectTransform>()->screenRect();
    };
    // Two rectangles are apart when one ends before the other begins on either axis. Touching
    // edges count as apart: 0 to 10 and 10 to 20 do not overlap.
    const auto apart = [](const engine::UiRect& a, const engine::UiRect& b) {
        return a.xMax <= b.xMin || b.xMax <= a.xMin || a.yMax <= b.yMin || b.yMax <= a.yMin;
    };
    for (const char* name : {"tScoreCaption", "tScore"})
        for (const char* other : {"TopBar", "PauseButton"})
            EXPECT_TRUE(apart(rect(name), rect(other))) << name << " " << other;
    EXPECT_TRUE(apart(rect("tScoreCaption"), rect("tScore")));
}

}  // namespace game

namespace game {

// The spell buttons show their costs, a shade while the mana is short and a lock bar and a
// cooldown ring that run down after a cast; a tap still reaches a shaded or ringed button.
TEST(SpellButtons, ShowCostShortManaAndTheLock) {
    auto rt = testing_support::MakeRuntime(testing_support::GameContent());
    rt->prefs().SetInt("HighestLevel0", 1);
    rt->LoadScene("Level1Skeletons");
    rt->FlushSceneLoad();
    rt->Step(1.f / 60.f);
    auto& player = *rt->Find(OBJ_PLAYER)->GetComponent<Character>();
    // The parts carry their button's name in front, as in "SpellFireCost". They are looked up
    // below the button, which also finds the inactive ones.
    auto child = [&](const char* button, const char* part) {
        return rt->Find(button)->FindChild(std::string(button) + part);
    };
    const char* buttons[] = {"SpellFire", "SpellLightning", "SpellWater"};
    for (int i = 0; i < 3; ++i) {
        // The cost list is shifted by one against the buttons: fire uses entry 1, lightning 2 and
        // water 3. Entry 0 belongs to none of the three.
        EXPECT_EQ(child(buttons[i], "Cost")->GetComponent<engine::Text>()->text,
                  std::to_string(player.castManaConsumption[i + 1]));
        EXPECT_FALSE(child(buttons[i], "Shade")->activeSelf()) << buttons[i];
    }
    // The mana equals the cost of lightning exactly, so this also pins the limit: a spell that can
    // just be paid for is not shaded.
    player.mana = player.castManaConsumption[2];  // enough for fire and lightning, not water
    rt->Step(1.f / 60.f);
    EXPECT_FALSE(child("SpellLightning", "Shade")->activeSelf());
    EXPECT_TRUE(child("SpellWater", "Shade")->activeSelf());
    engine::GameObject* water = rt->Find("SpellWater");
    // Asks which object a tap at the button's centre would reach. An overlay that caught taps
    // would be returned in place of the button.
    EXPECT_EQ(engine::RectTransform::TopTargetAt(
                  *rt, water->GetComponent<engine::RectTransform>()->screenRect().center()),
              water)
        << "the shade lets a tap through";
    // Checked before the cast, so the later checks prove that the cast made them appear.
    EXPECT_FALSE(child("SpellFire", "Lock")->activeSelf());
    EXPECT_FALSE(child("SpellFire", "Ring")->activeSelf());
    // Fire is cast but water is examined, because one cast locks all the spells. Two frames pass
    // before the overlays are checked.
    rt->Find("SpellFire")->GetComponent<engine::Button>()->Click();
    rt->Step(1.f / 60.f);
    rt->Step(1.f / 60.f);
    // The bar and the cooldown ring run down alike.
    for (const char* part : {"Lock", "Ring"}) {
        engine::GameObject* o = child("SpellWater", part);
        ASSERT_TRUE(o->activeSelf()) << part << ": every spell waits for the lock";
        EXPECT_GT(o->GetComponent<engine::Image>()->fillAmount, 0.9f) << part;
    }
    EXPECT_TRUE(child("SpellWater", "Ring")->GetComponent<engine::Image>()->radialFill);
    EXPECT_EQ(engine::RectTransform::TopTargetAt(
                  *rt, water->GetComponent<engine::RectTransform>()->screenRect().center()),
              water)
        << "the ring lets a tap through";
    // This reading of the ring serves for the bar as well, since both run down at the same pace.
    const float early = child("SpellWater", "Ring")->GetComponent<engine::Image>()->fillAmount;
    for (int i = 0; i < 30; ++i) rt->Step(1.f / 60.f);
    for (const char* part : {"Lock", "Ring"})
        EXPECT_LT(child("SpellWater", part)->GetComponent<engine::Image>()->fillAmount, early) << part;
    // Four more seconds, after which both parts must be switched off, not merely empty.
    for (int i = 0; i < 240; ++i) rt->Step(1.f / 60.f);
    for (const char* part : {"Lock", "Ring"}) EXPECT_FALSE(child("SpellWater", part)->activeSelf()) << part;
}

}  // namespace game
