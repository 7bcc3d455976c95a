/*
 * Counts down to a wave, then releases at most one enemy or boss from its lists at the current
 * level. The scene's name picks the list in Start; Update counts the waves, and that one counter
 * decides both when a boss wave is due and how heavy the ordinary draws are. Boss waves alone
 * raise the level, which later ordinary enemies get as well.
 */
#include "level/EnemySpawner.h"

#include <algorithm>

#include "character/Character.h"
#include "level/LevelNames.h"
#include "platform/core/Content.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "state/Constants.h"

namespace game {

void EnemySpawner::Reflect(engine::TypeBuilder<EnemySpawner>& b) {
    using engine::Access;
    b.Field("interval", &EnemySpawner::interval)
        .Field("timer", &EnemySpawner::timer, Access::CodeOwned)
        .Field("enemies", &EnemySpawner::enemies, Access::CodeOwned)
        .Field("bosses", &EnemySpawner::bosses)
        .Field("skeletons", &EnemySpawner::skeletons)
        .Field("mummies", &EnemySpawner::mummies)
        .Field("zombies", &EnemySpawner::zombies)
        .Field("wolves", &EnemySpawner::wolves)
        .Field("bossAfterXWaves", &EnemySpawner::bossAfterXWaves)
        .Field("plusHeavyAfterXWaves", &EnemySpawner::plusHeavyAfterXWaves)
        .Field("onlyHeavyAfterXWaves", &EnemySpawner::onlyHeavyAfterXWaves)
        .Field("counter", &EnemySpawner::counter, Access::CodeOwned)
        .Field("lvl", &EnemySpawner::lvl, Access::CodeOwned)
        .Field("dropBoss", &EnemySpawner::dropBoss)
        .Field("enemyType", &EnemySpawner::enemyType, Access::CodeOwned)
        .Field("mode", &EnemySpawner::mode, Access::CodeOwned)
        .Field("bossCnt", &EnemySpawner::bossCnt, Access::CodeOwned);
}

void EnemySpawner::Start() {
    timer = interval;
    // A scene name that gives no kind leaves mode as it was.
    if (const int kind = KindOfSceneNamed(runtime().sceneName(), SCENE_ARC_ENDLESS); kind >= 0) mode = kind;
    switch (mode) {
        case ET_SKELETONS:
            enemies = skeletons;
            break;
        case ET_MUMMIES:
            enemies = mummies;
            break;
        case ET_ZOMBIES:
            enemies = zombies;
            break;
        case ET_WOLVES:
            enemies = wolves;
            break;
        default:
            break;
    }
    enemyType = mode;
}

void EnemySpawner::Update() {
    timer -= runtime().time().deltaTime;
    if (timer > 0.f) return;
    counter += 1;
    // Set anew rather than added to, so a very long frame still releases a single wave and the
    // overshoot is lost.
    timer = interval;
    // A zero bossAfterXWaves means a spawner without boss waves.
    if (bossAfterXWaves > 0 && counter % bossAfterXWaves == 0)
        BossWave();
    else
        OrdinaryWave();
}

void EnemySpawner::BossWave() {
    // The level rises even when no boss comes out. With bossAfterXWaves 5, wave 5 makes level 2
    // and wave 10 level 3.
    lvl += 1;
    if (!dropBoss || bosses.empty()) return;
    if (bossCnt >= static_cast<int>(bosses.size())) bossCnt = 0;
    const engine::Template* boss = bosses[static_cast<std::size_t>(bossCnt)];
    // The turn passes on even if the slot was null; three bosses come as 0, 1, 2, 0.
    bossCnt += 1;
    if (bossCnt >= static_cast<int>(bosses.size())) bossCnt = 0;
    if (boss) Release(*boss, lvl);
}

int EnemySpawner::DrawEnemyIndex() {
    engine::Random& random = runtime().random();
    const int count = static_cast<int>(enemies.size());
    // Range leaves out its upper bound. A list of seven gives 0 to 3 at first, 0 to 6 in the
    // middle stage and 5 to 6 at the end.
    if (counter >= onlyHeavyAfterXWaves) {
        // A list without heavy enemies keeps drawing from all it has.
        return count > FIRST_HEAVY ? random.Range(FIRST_HEAVY, count) : random.Range(0, count);
    }
    if (counter >= plusHeavyAfterXWaves) return random.Range(0, count);
    return random.Range(0, std::min(LIGHT_COUNT, count));
}

void EnemySpawner::OrdinaryWave() {
    if (enemies.empty()) return;
    const engine::Template* enemy = enemies[static_cast<std::size_t>(DrawEnemyIndex())];
    if (enemy) Release(*enemy, lvl);
}

void EnemySpawner::Release(const engine::Template& tmpl, int level) {
    engine::Runtime& rt = runtime();
    engine::GameObject* copy = rt.Instantiate(tmpl, &gameObject());
    if (!copy) return;
    if (auto* character = copy->GetComponentInChildren<Character>()) character->setLevel(level);
    // Zeroed while the spawner is still the parent, so the copy starts at the spawner's place
    // before it moves under the enemies' object.
    copy->SetLocalPosition({0.f, 0.f, 0.f});
    if (engine::GameObject* parent = rt.Find(OBJ_ENEMIES)) copy->SetParent(parent, true);
}

}  // namespace game
