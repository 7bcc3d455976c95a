#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace engine {
class Template;
}

namespace game {

// A point of an endless scene that releases one wave per interval: light enemies first, the
// whole list later, heavy ones at the end, and every few waves a boss while the level rises.
class EnemySpawner : public engine::Component {
public:
    static constexpr const char* TypeName = "EnemySpawner";
    static void Reflect(engine::TypeBuilder<EnemySpawner>& b);

    void Start() override;
    void Update() override;

    float interval = 0.f;

private:
    float timer = 0.f;

public:
    std::vector<const engine::Template*> enemies;
    std::vector<const engine::Template*> bosses;
    std::vector<const engine::Template*> skeletons;
    std::vector<const engine::Template*> mummies;
    std::vector<const engine::Template*> zombies;
    std::vector<const engine::Template*> wolves;
    int bossAfterXWaves = 0;
    int plusHeavyAfterXWaves = 0;
    int onlyHeavyAfterXWaves = 0;

private:
    int counter = 0;
    int lvl = 1;

public:
    bool dropBoss = false;
    int enemyType = 0;

private:
    int mode = 0;
    int bossCnt = 0;

    // Light enemies are the first four of a list; heavy ones start at index five.
    static constexpr int LIGHT_COUNT = 4;
    static constexpr int FIRST_HEAVY = 5;

    void BossWave();
    void OrdinaryWave();
    int DrawEnemyIndex();
    void Release(const engine::Template& tmpl, int level);
};

}  // namespace game
