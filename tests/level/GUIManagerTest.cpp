/*
 * Checks which window shows for a given number, which figures it is filled with and what it does
 * to the time scale. Most tests start a fixture scene, set earnings or kills, call ShowWindow and
 * read the texts back. A window's texts are filled when it is shown, so the figures must be set
 * before that call. The last test starts several timed things together and shows that they all
 * stand still during a pause and carry on from the same point afterwards.
 */
#include <gtest/gtest.h>

#include "level/Enemy.h"
#include "level/EnemySpawner.h"
#include "level/Item.h"
#include "level/LevelFixture.h"
#include "level/MeleeEffect.h"

using namespace level_test;
using engine::GameObject;
using engine::Runtime;

namespace {

const std::vector<std::string> kWindows = {"SuccessWindow", "FailureWindow", "PausedWindow", "ResumeWindow"};

// The earnings of the level are the player's pickups; set them as the pickups would.
void Earn(Runtime& rt, int money, int xp) {
    // The fields are written by name through the type's field table. The values replace what was
    // there, they do not add to it.
    auto& player = ComponentOn<game::Character>(rt, "Player");
    player.type().FindField("earnedMoney")->set(player, engine::Value::Int(money));
    player.type().FindField("earnedXP")->set(player, engine::Value::Int(xp));
}

// Joins the names of the visible windows with commas, so comparing with a single name also proves
// that the other three are hidden. FindAny is needed to reach the hidden ones.
std::string ShownWindows(Runtime& rt) {
    std::string shown;
    for (const auto& w : kWindows)
        if (rt.FindAny(w)->activeInHierarchy()) shown += (shown.empty() ? "" : ",") + w;
    return shown;
}

TEST(GUIManager, PlacesThePlayerAtTheStart) {
    auto rt = StartScene("Level1Skeletons");
    GameObject* player = rt->Find("Player");
    EXPECT_EQ(player->parent(), rt->Find("StartPlace"));
    EXPECT_EQ(player->position(), (engine::Vec3{3.f, 1.f, 0.f}));
    EXPECT_EQ(player->localScale(), (engine::Vec3{1.f, 1.f, 1.f}));
}

TEST(GUIManager, ResultWindowsShowTheEarningsOfTheLevel) {
    auto rt = StartScene("Level1Skeletons");
    Earn(*rt, 12, 30);
    // One kill does not win this level, so the window below opens through the call and not through
    // a victory.
    Level(*rt).IncKilledEnemies();

    Gui(*rt).ShowWindow(game::WINDOW_SUCCESS);
    EXPECT_EQ(ShownWindows(*rt), "SuccessWindow");
    EXPECT_EQ(TextOf(*rt, "tSuccEarnedMoney"), "12");
    EXPECT_EQ(TextOf(*rt, "tSuccEarnedXP"), "30");
    EXPECT_EQ(TextOf(*rt, "tSuccKilledEnemies"), "1");
    // Twice the 12 coins earned, set two lines down by the leading line breaks.
    EXPECT_EQ(TextOf(*rt, "tSuccDoubleUpCoins"), "\n\n24");
    EXPECT_EQ(TextOf(*rt, "tFailEarnedMoney"), "");
    EXPECT_EQ(rt->time().timeScale, 1.f);

    Earn(*rt, 0, 4);
    Gui(*rt).ShowWindow(game::WINDOW_FAILURE);
    EXPECT_EQ(ShownWindows(*rt), "FailureWindow");
    EXPECT_EQ(TextOf(*rt, "tFailEarnedMoney"), "0");
    EXPECT_EQ(TextOf(*rt, "tFailEarnedXP"), "4");
    EXPECT_EQ(TextOf(*rt, "tFailKilledEnemies"), "1");
    // Opening the failure window leaves the texts of the success window as they were filled
    // before.
    EXPECT_EQ(TextOf(*rt, "tSuccEarnedMoney"), "12");
    EXPECT_EQ(rt->time().timeScale, 1.f);
}

TEST(GUIManager, PauseAndResume) {
    auto rt = StartScene("Level1Skeletons");
    Earn(*rt, 8, 2);
    Gui(*rt).ShowWindow(game::WINDOW_PAUSED);
    EXPECT_EQ(ShownWindows(*rt), "PausedWindow");
    EXPECT_EQ(rt->time().timeScale, 0.f);
    EXPECT_EQ(TextOf(*rt, "tPausEarnedMoney"), "8");
    EXPECT_EQ(TextOf(*rt, "tPausEarnedXP"), "2");
    EXPECT_EQ(TextOf(*rt, "tPausKilledEnemies"), "0");

    Earn(*rt, 9, 9);
    // Resuming a second time must change nothing.
    for (int twice = 0; twice < 2; ++twice) {
        Gui(*rt).ShowWindow(game::WINDOW_RESUME);
        EXPECT_EQ(ShownWindows(*rt), "ResumeWindow");
        EXPECT_EQ(rt->time().timeScale, 1.f);
        EXPECT_EQ(TextOf(*rt, "tPausEarnedMoney"), "8");  // as filled at the pause
    }

    // A number that names no window hides them all and changes nothing else.
    Gui(*rt).ShowWindow(game::WINDOW_PAUSED);
    // The pause just before was filled afresh with 9, and time stays at 0: an unknown number
    // during a pause leaves the game standing with no window open.
    Gui(*rt).ShowWindow(7);
    EXPECT_EQ(ShownWindows(*rt), "");
    EXPECT_EQ(rt->time().timeScale, 0.f);
    EXPECT_EQ(TextOf(*rt, "tPausEarnedMoney"), "9");
}

TEST(GUIManager, TowerWindowsCountTheKillsOfTheWholeVisit) {
    auto rt = StartScene("ArcTowerSkeletons");
    auto& level = Level(*rt);
    level.IncKilledEnemies();  // stage 1 cleared
    // Both windows must show 2, the sum over the stages, not the 1 of the current stage.
    level.IncKilledEnemies();  // one of the two of stage 2
    Gui(*rt).ShowWindow(game::WINDOW_FAILURE);
    EXPECT_EQ(TextOf(*rt, "tFailKilledEnemies"), "2");
    Gui(*rt).ShowWindow(game::WINDOW_PAUSED);
    EXPECT_EQ(TextOf(*rt, "tPausKilledEnemies"), "2");
}

TEST(GUIManager, ScoreTextCountsUp) {
    // The text itself holds the score and is read as a signed number, so -1 goes to 0.
    for (const auto& [before, after] : {std::pair{"41", "42"}, std::pair{"0", "1"}, std::pair{"-1", "0"}}) {
        auto rt = StartScene("ArcEndlessSkeletons");
        ComponentOn<engine::Text>(*rt, "tScore").text = before;
        Gui(*rt).IncScore();
        EXPECT_EQ(TextOf(*rt, "tScore"), after);
    }
}

// A pause stands game time still: spawner timers, routines (the delayed success window, hit
// effects, an enemy's death) and the spin of items, until the game is resumed.
TEST(GUIManager, PauseFreezesEverything) {
    auto rt = StartScene("Level1Skeletons");
    const auto& content = rt->content();
    // The coin and the enemy are placed far from the player, who stands at x = 3, to keep him from
    // touching them.
    GameObject* coin = rt->Instantiate(*content.FindTemplate("Coin"), {50.f, 0.f, 0.f});
    GameObject* enemy = rt->Instantiate(*content.FindTemplate("FixtureSimpleEnemy"), {-40.f, 0.f, 0.f});
    GameObject& spawnerObject = rt->CreateObject("Spawner");
    auto& spawner = spawnerObject.AddComponent<game::EnemySpawner>();
    spawner.interval = 1.f;
    spawner.skeletons = {content.FindTemplate("L0")};
    rt->Step(kFrame);

    // The death, the hit effect and the success window each have one second to run, and so does
    // the spawner. The pause comes halfway through.
    enemy->GetComponent<game::Enemy>()->death();
    ComponentOn<game::MeleeEffect>(*rt, "Player").Effect(0, *enemy);
    Level(*rt).IncKilledEnemies();
    Level(*rt).IncKilledEnemies();  // won: the success window is due in one second
    RunSeconds(*rt, 0.5f);
    const float spin = coin->localEulerAngles().y;
    EXPECT_GT(spin, 1.f);

    Gui(*rt).ShowWindow(game::WINDOW_PAUSED);
    // Five seconds would be enough for every timer to run out if the pause did not hold it.
    RunSeconds(*rt, 5.f);
    EXPECT_EQ(ShownWindows(*rt), "PausedWindow");
    EXPECT_EQ(IntField(spawner, "counter"), 0);
    EXPECT_FLOAT_EQ(coin->localEulerAngles().y, spin);
    EXPECT_EQ(rt->FindAllWithTag("HitEffect").size(), 1u);
    EXPECT_NE(rt->FindAny("EnemyBody"), nullptr);

    Gui(*rt).ShowWindow(game::WINDOW_RESUME);
    // Half a second before the pause and 0.6 after it make 1.1 seconds of game time, just past the
    // one-second mark.
    RunSeconds(*rt, 0.6f);
    EXPECT_EQ(ShownWindows(*rt), "SuccessWindow");
    EXPECT_EQ(IntField(spawner, "counter"), 1);
    EXPECT_TRUE(rt->FindAllWithTag("HitEffect").empty());
    // The coin turns 100 degrees a second, so 0.6 seconds add 60; the five paused seconds add
    // none.
    EXPECT_NEAR(coin->localEulerAngles().y, spin + 60.f, 0.5f);
}

}  // namespace
