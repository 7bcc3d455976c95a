/*
 * Drives a level through its kill counter: a scene starts from seeded saved values,
 * IncKilledEnemies stands in for real kills, and the tests read back saved keys, enemy levels and
 * windows. No enemy is actually fought, so enemies of earlier waves stay in the scene. Seeding
 * belongs in StartScene's callback, which runs ahead of the scene load, because the level takes
 * its stage, level and highscore from the store when it starts. The result window opens about a
 * second after a win, so the runtime must be stepped past that before the window is checked.
 */
#include <gtest/gtest.h>

#include <map>

#include "level/LevelFixture.h"
#include "platform/store/MemorySaveStore.h"
#include "state/Keys.h"

using namespace level_test;
using engine::Runtime;

namespace {

// Counts the writes per key, to tell a value written again from one left alone.
class CountingStore : public engine::MemorySaveStore {
public:
    // Counts the call, then hands it to the base store so that later reads still return the value.
    // Writing an unchanged value counts as well.
    void SetInt(const std::string& key, int value) override {
        ++writes[key];
        MemorySaveStore::SetInt(key, value);
    }
    std::map<std::string, int> writes;
};

// Gives the levels in the order FindAllNamed returns the objects, leaving out those already marked
// destroyed. The others must carry a Character.
std::vector<int> LevelsOf(Runtime& rt, const std::string& name) {
    std::vector<int> levels;
    for (engine::GameObject* o : rt.FindAllNamed(name))
        if (!o->destroyed()) levels.push_back(o->GetComponent<game::Character>()->getLevel());
    return levels;
}

// Uses activeInHierarchy, so a window under an inactive parent counts as hidden too. The named
// object must exist, hidden or not.
bool Shown(Runtime& rt, const std::string& window) {
    return rt.FindAny(window)->activeInHierarchy();
}

// ---------------------------------------------------------------- tower

TEST(LevelManagerTower, StageListStartsAgainInTheMiddleOfAVisit) {
    // Four waves give stages 1 to 3; the visit starts at the last one and clears three stages.
    auto rt = StartScene("ArcTowerSkeletons", [](Runtime& r) {
        // The save stands at the last stage, so the very first kill has to wrap the list.
        r.prefs().SetInt("HighestArcTower0", 3);
        r.prefs().SetInt("HighestArcTowerLevel0", 2);
    });
    auto& level = Level(*rt);
    EXPECT_EQ(IntField(level, "towerStage"), 3);
    EXPECT_EQ(level.enemyCounter, 1);
    EXPECT_EQ(LevelsOf(*rt, "TowerEnemy"), std::vector<int>{2});

    level.IncKilledEnemies();  // stage 3 cleared: the list starts again, saved at once
    EXPECT_EQ(IntField(level, "towerStage"), 1);
    EXPECT_EQ(rt->prefs().GetInt("HighestArcTower0"), 1);
    EXPECT_EQ(rt->prefs().GetInt("HighestArcTowerLevel0"), 6);
    // The wrap raised the level by four, from 2 to 6. The first enemy is still listed because only
    // the counter was told of its death.
    EXPECT_EQ(LevelsOf(*rt, "TowerEnemy"), (std::vector<int>{2, 6}));
    // This key stays at 0 until the whole visit is won, while stage and level are saved at the
    // stage change.
    EXPECT_EQ(rt->prefs().GetInt("HighestArcTowerShow0"), 0);

    level.IncKilledEnemies();  // stage 1 cleared; stage 2 needs two kills
    EXPECT_EQ(level.enemyCounter, 2);
    level.IncKilledEnemies();
    EXPECT_EQ(rt->prefs().GetInt("HighestArcTowerShow0"), 0);
    level.IncKilledEnemies();  // third stage of the visit cleared: won

    EXPECT_EQ(rt->prefs().GetInt("HighestArcTowerShow0"), 5);
    // The last stage cleared was stage 2, so the saved stage still moves on to 3 although no wave
    // is spawned for it.
    EXPECT_EQ(rt->prefs().GetInt("HighestArcTower0"), 3);
    EXPECT_EQ(rt->prefs().GetInt("HighestArcTowerLevel0"), 6);
    // One kill for stage 3, one for stage 1 and two for stage 2: this count runs on across stages,
    // while enemyCounter holds the target of the current one.
    EXPECT_EQ(level.getKilledEnemies(), 4);
    EXPECT_EQ(LevelsOf(*rt, "TowerEnemy").size(), 3u);  // no wave after the winning stage

    // A kill after the win changes nothing: the win runs once.
    level.IncKilledEnemies();
    EXPECT_EQ(IntField(level, "towerStage"), 3);
    EXPECT_EQ(rt->prefs().GetInt("HighestArcTowerShow0"), 5);

    RunSeconds(*rt, 0.9f);
    EXPECT_FALSE(Shown(*rt, "SuccessWindow"));
    RunSeconds(*rt, 0.2f);
    EXPECT_TRUE(Shown(*rt, "SuccessWindow"));
    // Four kills up to the win and the late one make 5.
    EXPECT_EQ(TextOf(*rt, "tSuccKilledEnemies"), "5");  // the whole visit, not the stage
}

TEST(LevelManagerTower, StartStageFromTheSavedState) {
    struct Case {
        int stored;  // 0: absent
        int stage;
    };
    // The fixture's wave list has four entries, so stages 1 to 3.
    for (const Case c : {Case{0, 1}, Case{2, 2}, Case{3, 3}, Case{4, 1}, Case{9, 1}, Case{-2, 1}}) {
        SCOPED_TRACE(c.stored);
        auto rt = StartScene("ArcTowerSkeletons", [&](Runtime& r) {
            // A case of 0 leaves the key out altogether, which is the state of a first visit.
            if (c.stored != 0) r.prefs().SetInt("HighestArcTower0", c.stored);
        });
        EXPECT_EQ(IntField(Level(*rt), "towerStage"), c.stage);
        // The stage in use is written back, so 4, 9 and -2 are replaced by 1 in the save and an
        // absent key is created.
        EXPECT_EQ(rt->prefs().GetInt("HighestArcTower0"), c.stage);
        // Falling back to stage 1 from a bad value does not raise the level, unlike clearing the
        // last stage.
        EXPECT_EQ(rt->prefs().GetInt("HighestArcTowerLevel0"), 1);
        EXPECT_EQ(LevelsOf(*rt, "TowerEnemy"), std::vector<int>{1});
    }
}

// ---------------------------------------------------------------- world tour

TEST(LevelManagerWorldTour, EnemiesTakeTheLevelOfTheWorldTour) {
    // Each step of the world tour adds four enemy levels: 1 + 4 * (3 - 1) = 9 for the third.
    for (const auto& [highestLevel, enemyLevel] : {std::pair{1, 1}, std::pair{2, 5}, std::pair{3, 9}}) {
        auto rt = StartScene("Level1Skeletons",
                             [&](Runtime& r) { r.prefs().SetInt("HighestLevel0", highestLevel); });
        EXPECT_EQ(LevelsOf(*rt, "E1"), std::vector<int>{enemyLevel});
        EXPECT_EQ(LevelsOf(*rt, "E2"), std::vector<int>{enemyLevel});
        EXPECT_EQ(Level(*rt).enemiesCharacters.size(), 2u);  // the inactive one is left alone
        // The tower stage is set to 1 even when a world-tour scene starts.
        EXPECT_EQ(rt->prefs().GetInt("HighestArcTower0"), 1);
    }
}

TEST(LevelManagerWorldTour, ShowsTheChosenNumberOfPortals) {
    const std::vector<std::string> portals = {"PortalA", "PortalB", "PortalC", "PortalD"};
    // Portals show from the first one on: 3 shows A to C and hides D, and 5 shows no more than the
    // four there are.
    for (const auto& [chosen, shown] : {std::pair{0, 0}, std::pair{1, 1}, std::pair{3, 3}, std::pair{5, 4}}) {
        SCOPED_TRACE(chosen);
        auto rt = StartScene("Level1Skeletons", [&](Runtime& r) {
            if (chosen) r.prefs().SetInt("NumberOfPortals", chosen);
        });
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(Shown(*rt, portals[static_cast<std::size_t>(i)]), i < shown) << i;
    }
}

// What winning each kind of world-tour scene writes. Every row starts from its own saved state;
// the keys not named in `after` must read 0.
TEST(LevelManagerWorldTour, UnlockTable) {
    struct Row {
        const char* scene;
        bool endlevel;
        std::map<std::string, int> before;
        std::map<std::string, int> after;
    };
    // A win raises HighestStage only if the stage won is the highest open one: stage 1 with 1
    // saved gives 2, stage 3 with 5 saved leaves 5. Stage 5 sets its kind's LockArc key even on a
    // replay, as the Zombies row with 7 shows. Stage 10 sets the stage back to 1, adds one to the
    // level and sets the next kind's LockWT key; Wolves have no next kind.
    const std::vector<Row> rows = {
        {"Level1Wolves", false, {{"HighestStage3", 1}}, {{"HighestStage3", 2}}},
        {"Level3Mummies", false, {{"HighestStage1", 5}}, {{"HighestStage1", 5}}},  // an earlier stage
        {"Level5Mummies", false, {{"HighestStage1", 5}}, {{"HighestStage1", 6}, {"LockArcM", 1}}},
        {"Level5Skeletons", false, {{"HighestStage0", 5}}, {{"HighestStage0", 6}, {"LockArc", 1}}},
        {"Level5Zombies", false, {{"HighestStage2", 7}}, {{"HighestStage2", 7}, {"LockArcZ", 1}}},
        {"Level5Wolves", false, {{"HighestStage3", 5}}, {{"HighestStage3", 6}, {"LockArcW", 1}}},
        {"Level10Skeletons",
         true,
         {{"HighestStage0", 10}, {"HighestLevel0", 1}},
         {{"HighestStage0", 1}, {"HighestLevel0", 2}, {"LockWTM", 1}}},
        {"Level10Mummies",
         true,
         {{"HighestStage1", 10}, {"HighestLevel1", 3}},
         {{"HighestStage1", 1}, {"HighestLevel1", 4}, {"LockWTZ", 1}}},
        {"Level10Zombies",
         true,
         {{"HighestStage2", 10}, {"HighestLevel2", 1}},
         {{"HighestStage2", 1}, {"HighestLevel2", 2}, {"LockWTW", 1}}},
        {"Level10Wolves",
         true,
         {{"HighestStage3", 10}, {"HighestLevel3", 1}},
         {{"HighestStage3", 1}, {"HighestLevel3", 2}}},
        {"Tutorial", false, {{"HighestStage0", 3}}, {{"HighestStage0", 3}}},
    };
    // All rows share the nodes of one scene, so their results differ only through the scene name,
    // endlevel and the saved values.
    std::vector<std::pair<std::string, std::string>> copies;
    for (const Row& r : rows) copies.emplace_back(r.scene, "Level1Skeletons");
    const auto content = WithSceneCopies(copies);

    // The full list is read for each row, so a win that also writes another kind's key fails.
    std::vector<std::string> keys = {"LockWTM",  "LockWTZ",  "LockWTW", "LockArc",
                                     "LockArcM", "LockArcZ", "LockArcW"};
    for (int kind = 0; kind < 4; ++kind) {
        keys.push_back(game::KeyForKind(game::KEY_HIGHEST_STAGE, kind));
        keys.push_back(game::KeyForKind(game::KEY_HIGHEST_LEVEL, kind));
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.scene);
        auto rt = StartScene(
            row.scene,
            [&](Runtime& r) {
                for (const auto& [k, v] : row.before) r.prefs().SetInt(k, v);
            },
            content);
        auto& level = Level(*rt);
        level.endlevel = row.endlevel;
        // Replaces the scene's own target of two kills, so the single kill below wins.
        level.enemyCounter = 1;
        level.IncKilledEnemies();
        for (const std::string& key : keys) {
            const auto it = row.after.find(key);
            EXPECT_EQ(rt->prefs().GetInt(key), it == row.after.end() ? 0 : it->second) << key;
        }
        EXPECT_TRUE(ComponentOn<game::Character>(*rt, "Player").tutorial);
        RunSeconds(*rt, 1.1f);
        EXPECT_TRUE(Shown(*rt, "SuccessWindow"));
    }
}

TEST(LevelManagerWorldTour, KillsBeyondTheTargetDoNotWinAgain) {
    const auto content = WithSceneCopies({{"Level10Skeletons", "Level1Skeletons"}});
    auto rt = StartScene(
        "Level10Skeletons", [](Runtime& r) { r.prefs().SetInt("HighestLevel0", 1); }, content);
    auto& level = Level(*rt);
    level.endlevel = true;
    level.IncKilledEnemies();
    EXPECT_EQ(rt->prefs().GetInt("HighestLevel0"), 1);  // the target is two kills
    level.IncKilledEnemies();
    level.IncKilledEnemies();
    level.IncKilledEnemies();
    // Three kills at or past the target raise the level only once, from 1 to 2.
    EXPECT_EQ(rt->prefs().GetInt("HighestLevel0"), 2);
    EXPECT_EQ(level.getKilledEnemies(), 4);

    // One delayed window, not one per kill: closing it by resuming leaves it closed.
    RunSeconds(*rt, 1.1f);
    EXPECT_TRUE(Shown(*rt, "SuccessWindow"));
    Gui(*rt).ShowWindow(game::WINDOW_RESUME);
    // Two seconds outlast the window's delay, so a second window queued by the later kills would
    // be open by now.
    RunSeconds(*rt, 2.f);
    EXPECT_FALSE(Shown(*rt, "SuccessWindow"));
}

// ---------------------------------------------------------------- endless

TEST(LevelManagerEndless, HighscoreIsWrittenOnEveryKillThatBeatsIt) {
    CountingStore* store = nullptr;
    auto rt = StartScene("ArcEndlessSkeletons", [&](Runtime& r) {
        auto s = std::make_unique<CountingStore>();
        // The pointer is taken before the move, as the runtime owns the store from the next line
        // on.
        store = s.get();
        r.ReplaceStore(std::move(s));
        r.prefs().SetInt("HighestArcEndless0", 2);
        // Seeding the highscore was itself counted, so the counts start afresh before the scene
        // loads.
        store->writes.clear();
    });
    auto& level = Level(*rt);
    EXPECT_EQ(level.highscore, 2);

    level.IncKilledEnemies();
    level.IncKilledEnemies();  // equals the highscore: not written
    EXPECT_EQ(store->writes["HighestArcEndless0"], 0);
    level.IncKilledEnemies();
    EXPECT_EQ(store->writes["HighestArcEndless0"], 1);
    EXPECT_EQ(rt->prefs().GetInt("HighestArcEndless0"), 3);
    level.IncKilledEnemies();
    // The record moves with the run: 4 beats the 3 just saved, so it is written again.
    EXPECT_EQ(store->writes["HighestArcEndless0"], 2);
    EXPECT_EQ(rt->prefs().GetInt("HighestArcEndless0"), 4);
    EXPECT_EQ(level.highscore, 4);

    EXPECT_EQ(TextOf(*rt, "tScore"), "45");  // from the scene's "41", one per kill
    RunSeconds(*rt, 2.f);
    EXPECT_FALSE(Shown(*rt, "SuccessWindow"));  // an endless run is never won
}

TEST(LevelManagerEndless, SceneThatNamesNoKindNeverSavesAHighscore) {
    const auto content = WithSceneCopies({{"ArcEndlessGhosts", "ArcEndlessSkeletons"}});
    auto rt = StartScene("ArcEndlessGhosts", {}, content);
    auto& level = Level(*rt);
    EXPECT_EQ(IntField(level, "mode"), -1);
    for (int i = 0; i < 3; ++i) level.IncKilledEnemies();
    // Searches all entries for the key's stem, so a highscore saved under any suffix, -1 included,
    // is caught.
    for (const auto& entry : rt->prefs().All())
        EXPECT_EQ(entry.key.find("HighestArcEndless"), std::string::npos);
    // The tower stage is still written, with the mode -1 as the key's suffix.
    EXPECT_EQ(rt->prefs().GetInt("HighestArcTower-1"), 1);
    EXPECT_EQ(TextOf(*rt, "tScore"), "44");
}

}  // namespace
