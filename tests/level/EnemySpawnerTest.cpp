#include <gtest/gtest.h>

#include <set>

#include "level/EnemySpawner.h"
#include "level/LevelFixture.h"

using namespace level_test;
using engine::GameObject;
using engine::Runtime;

namespace {

// The fixture's skeleton list: four light enemies, then index 4, then the heavy ones.
const std::vector<std::string> kSkeletons = {"L0", "L1", "L2", "L3", "H4", "H5", "H6"};

struct Release {
    std::string name;
    int level;
    engine::Vec3 position;
};

// Enemies below "Enemies" that were not there before, in order.
std::vector<Release> NewEnemies(Runtime& rt, std::set<const GameObject*>& seen) {
    std::vector<Release> out;
    for (GameObject* o : rt.Find("Enemies")->children()) {
        if (!seen.insert(o).second) continue;
        out.push_back({o->name(), o->GetComponent<game::Character>()->getLevel(), o->position()});
    }
    return out;
}

int IndexIn(const std::string& name) {
    for (std::size_t i = 0; i < kSkeletons.size(); ++i)
        if (kSkeletons[i] == name) return static_cast<int>(i);
    return -1;
}

// The scene's two active spawners release a wave every second: "EnemySpawner1 (Boss)" with the
// bosses, "EnemySpawner2" without. Frames of exactly one second give one wave each.
TEST(EnemySpawner, WorkedExampleWaveByWave) {
    std::set<int> middlePhase;
    for (std::uint64_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        auto rt = testing_support::MakeRuntime(FixtureContent(), seed);
        rt->LoadScene("ArcEndlessSkeletons");
        rt->FlushSceneLoad();
        const engine::Vec3 bossSpawner = rt->Find("EnemySpawner1 (Boss)")->position();
        std::set<const GameObject*> seen;
        for (int wave = 1; wave <= 30; ++wave) {
            SCOPED_TRACE(wave);
            rt->Step(1.f);
            const auto released = NewEnemies(*rt, seen);
            const bool bossWave = wave % 5 == 0;
            const int level = 1 + wave / 5;
            if (bossWave) {
                // Only the boss spawner releases, its bosses in turn; both levels rise.
                ASSERT_EQ(released.size(), 1u);
                EXPECT_EQ(released[0].name, (wave / 5) % 2 == 1 ? "B0" : "B1");
                EXPECT_EQ(released[0].level, level);
                EXPECT_EQ(released[0].position, bossSpawner);
                continue;
            }
            ASSERT_EQ(released.size(), 2u);
            for (const Release& r : released) {
                const int index = IndexIn(r.name);
                EXPECT_EQ(r.level, level);
                if (wave < 10) {
                    EXPECT_TRUE(index >= 0 && index <= 3) << r.name;
                } else if (wave < 20) {
                    EXPECT_TRUE(index >= 0 && index <= 6) << r.name;
                    middlePhase.insert(index);
                } else {
                    EXPECT_TRUE(index >= 5 && index <= 6) << r.name;
                }
            }
        }
        EXPECT_EQ(IntField(ComponentOn<game::EnemySpawner>(*rt, "EnemySpawner2"), "lvl"), 7);
    }
    // The middle phase reaches index 4 and the heavy ones (48 draws from seven entries).
    EXPECT_TRUE(middlePhase.count(4) && middlePhase.count(6));
}

TEST(EnemySpawner, OneWavePerIntervalWhateverTheFrameLength) {
    auto rt = StartScene("ArcEndlessSkeletons");  // one frame of 1/60 s
    auto& spawner = ComponentOn<game::EnemySpawner>(*rt, "EnemySpawner2");
    EXPECT_EQ(IntField(spawner, "counter"), 0);
    RunSeconds(*rt, 1.f - 2 * kFrame);
    EXPECT_EQ(IntField(spawner, "counter"), 0);
    RunSeconds(*rt, 2 * kFrame);
    EXPECT_EQ(IntField(spawner, "counter"), 1);

    rt->Step(5.f);  // a frame of five intervals still gives one wave, and the overshoot is dropped
    EXPECT_EQ(IntField(spawner, "counter"), 2);
    RunSeconds(*rt, 1.f - 2 * kFrame);
    EXPECT_EQ(IntField(spawner, "counter"), 2);
    RunSeconds(*rt, 3 * kFrame);
    EXPECT_EQ(IntField(spawner, "counter"), 3);
}

TEST(EnemySpawner, ListsAndKindFromTheSceneName) {
    const auto content = WithSceneCopies(
        {{"ArcEndlessMummies", "ArcEndlessSkeletons"}, {"Level3Mummies", "ArcEndlessSkeletons"}});
    struct Case {
        const char* scene;
        int enemyType;
        const char* first;
    };
    for (const Case c : {Case{"ArcEndlessSkeletons", 0, "L0"}, Case{"ArcEndlessMummies", 1, "M0"},
                         Case{"Level3Mummies", 0, "L0"}}) {
        SCOPED_TRACE(c.scene);
        auto rt = StartScene(c.scene, {}, content);
        auto& spawner = ComponentOn<game::EnemySpawner>(*rt, "EnemySpawner2");
        EXPECT_EQ(spawner.enemyType, c.enemyType);
        ASSERT_FALSE(spawner.enemies.empty());
        EXPECT_EQ(spawner.enemies[0]->nodes[0].name, c.first);
    }
}

// Content the spawner does not expect: a zero boss period means no boss waves, and lists too
// short for a phase draw from what they have (or release nothing when empty).
TEST(EnemySpawner, ShortListsAndNoBossPeriod) {
    auto rt = StartScene("ArcEndlessSkeletons");
    auto& boss = ComponentOn<game::EnemySpawner>(*rt, "EnemySpawner1 (Boss)");
    auto& plain = ComponentOn<game::EnemySpawner>(*rt, "EnemySpawner2");
    boss.bossAfterXWaves = 0;
    plain.bossAfterXWaves = 0;
    plain.enemies.resize(2);
    plain.onlyHeavyAfterXWaves = 3;
    std::set<const GameObject*> seen;
    NewEnemies(*rt, seen);
    for (int wave = 1; wave <= 6; ++wave) {
        rt->Step(1.f);
        for (const Release& r : NewEnemies(*rt, seen)) {
            EXPECT_NE(r.name[0], 'B') << "boss wave " << wave;
            EXPECT_EQ(r.level, 1);
            EXPECT_LE(IndexIn(r.name), 3);
        }
    }
    EXPECT_EQ(IntField(boss, "lvl"), 1);
    EXPECT_EQ(IntField(boss, "counter"), 6);

    boss.enemies.clear();
    plain.enemies.clear();
    rt->Step(1.f);
    EXPECT_TRUE(NewEnemies(*rt, seen).empty());
}

TEST(EnemySpawner, SpawnersLeaveTheirParentOnlyInEndlessScenes) {
    auto rt = StartScene("ArcEndlessSkeletons");
    for (const char* name : game::OBJ_ENEMY_SPAWNERS) {
        GameObject* spawner = rt->Find(name);
        ASSERT_NE(spawner, nullptr) << name;
        EXPECT_EQ(spawner->parent(), nullptr) << name;
    }
    // Spawner k sits at local x = k under a parent at (10, 2): the world place is kept.
    EXPECT_EQ(rt->Find("EnemySpawner3")->position(), (engine::Vec3{13.f, 2.f, 0.f}));

    const auto content = WithSceneCopies({{"NotEndless", "ArcEndlessSkeletons"}});
    auto other = testing_support::MakeRuntime(content);
    other->LoadScene("NotEndless");
    other->FlushSceneLoad();
    Level(*other).endless = false;
    other->Step(kFrame);
    for (const char* name : game::OBJ_ENEMY_SPAWNERS)
        EXPECT_EQ(other->Find(name)->parent()->name(), "Spawners");
}

}  // namespace
