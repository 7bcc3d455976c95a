/*
 * Decides when a fight is won and stores the progress. Start takes the enemy kind from the scene
 * name, loads that kind's saved values and prepares a tower, an endless arena or a world-tour
 * stage. Kills then come in through IncKilledEnemies, which counts them and runs CheckEndOfLevel;
 * that leads to EndTowerStage or WinWorldTourStage, and a win opens the success window after a
 * wait. Saved keys are built from the current mode, so mode must be set before KindKey is used.
 */
#include "level/LevelManager.h"

#include "character/Character.h"
#include "level/GUIManager.h"
#include "level/LevelNames.h"
#include "platform/core/Content.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/store/SaveStore.h"
#include "state/Constants.h"
#include "state/Keys.h"

namespace game {

namespace {

// Kind by a part of the scene name, first match wins; the tutorial fights skeletons.
int KindContainedIn(const std::string& scene) {
    if (scene.find(EnemyKindWord(ET_SKELETONS)) != std::string::npos ||
        scene.find(SCENE_TUTORIAL) != std::string::npos)
        return ET_SKELETONS;
    // Skeletons were tested above, so the search goes on from the mummies; the kinds must be
    // numbered without gaps.
    for (int kind = ET_MUMMIES; kind < ENEMY_KIND_COUNT; ++kind)
        if (scene.find(EnemyKindWord(kind)) != std::string::npos) return kind;
    // -1 stands for no kind; IncKilledEnemies checks for it before it stores a highscore.
    return -1;
}

// Winning the last world-tour stage of a kind opens the next kind's world tour.
const char* NextWorldTourLock(int kind) {
    // A kind with no successor gives null, and the caller then opens no lock.
    switch (kind) {
        case ET_SKELETONS:
            return KEY_LOCK_WTM;
        case ET_MUMMIES:
            return KEY_LOCK_WTZ;
        case ET_ZOMBIES:
            return KEY_LOCK_WTW;
        default:
            return nullptr;
    }
}

// The arcade lock that a won fifth stage of each kind opens.
constexpr const char* kArcadeLocks[ENEMY_KIND_COUNT] = {KEY_LOCK_ARC, KEY_LOCK_ARC_M, KEY_LOCK_ARC_Z,
                                                        KEY_LOCK_ARC_W};

}  // namespace

void LevelManager::Reflect(engine::TypeBuilder<LevelManager>& b) {
    using engine::Access;
    b.Field("enemyCounter", &LevelManager::enemyCounter)
        .Field("killedEnemies", &LevelManager::killedEnemies, Access::CodeOwned)
        .Field("killedEnemiesTower", &LevelManager::killedEnemiesTower, Access::CodeOwned)
        .Field("timeTillGUI", &LevelManager::timeTillGUI)
        .Field("endlevel", &LevelManager::endlevel)
        .Field("endless", &LevelManager::endless)
        .Field("tower", &LevelManager::tower)
        .Field("towerMaxStages", &LevelManager::towerMaxStages)
        .Field("highscore", &LevelManager::highscore, Access::CodeOwned)
        .Field("mode", &LevelManager::mode, Access::CodeOwned)
        .Field("towerStage", &LevelManager::towerStage, Access::CodeOwned)
        .Field("towerStageNow", &LevelManager::towerStageNow, Access::CodeOwned)
        .Field("waves", &LevelManager::waves, Access::CodeOwned)
        .Field("wavesSkeletons", &LevelManager::wavesSkeletons)
        .Field("wavesMummies", &LevelManager::wavesMummies)
        .Field("wavesZombies", &LevelManager::wavesZombies)
        .Field("wavesWolves", &LevelManager::wavesWolves)
        .Field("enemiesInTowerStage", &LevelManager::enemiesInTowerStage)
        .Field("enemiesCharacters", &LevelManager::enemiesCharacters, Access::CodeOwned)
        .Field("enemyLvl", &LevelManager::enemyLvl, Access::CodeOwned)
        .Field("portals", &LevelManager::portals)
        .Field("levelWon", &LevelManager::levelWon, Access::CodeOwned);
    b.Op("IncKilledEnemies", &LevelManager::IncKilledEnemies)
        .Op("CheckEndOfLevel", &LevelManager::CheckEndOfLevel)
        .Op("DropWave", &LevelManager::DropWave);
}

std::string LevelManager::KindKey(const char* base) const {
    return KeyForKind(base, mode);
}

// A stage outside the list has a kill target of 0.
int LevelManager::KillTargetOfStage(int stage) const {
    return stage >= 0 && stage < static_cast<int>(enemiesInTowerStage.size())
               ? enemiesInTowerStage[static_cast<std::size_t>(stage)]
               : 0;
}

void LevelManager::Start() {
    engine::Runtime& rt = runtime();
    engine::SaveStore& prefs = rt.prefs();
    const std::string& scene = rt.sceneName();

    const int numberOfPortals = prefs.GetInt(KEY_NUMBER_OF_PORTALS);

    // This broad match is only the first guess: a tower or endless scene name recognised below
    // replaces it.
    mode = KindContainedIn(scene);
    if (const int kind = KindOfSceneNamed(scene, SCENE_ARC_TOWER); kind >= 0) {
        mode = kind;
        const std::vector<const engine::Template*>* lists[ENEMY_KIND_COUNT] = {&wavesSkeletons, &wavesMummies,
                                                                               &wavesZombies, &wavesWolves};
        // The lists are picked by kind number, so their order above must follow the ET_ constants.
        // Only a tower scene fills waves here.
        waves = *lists[kind];
    } else if (const int endlessKind = KindOfSceneNamed(scene, SCENE_ARC_ENDLESS); endlessKind >= 0) {
        mode = endlessKind;
    }

    highscore = prefs.GetInt(KindKey(KEY_HIGHEST_ARC_ENDLESS));

    // The first numberOfPortals portals are switched on and the rest off: a saved 2 leaves indices
    // 0 and 1 active.
    for (std::size_t i = 0; i < portals.size(); ++i)
        if (engine::GameObject* portal = portals[i].get())
            portal->SetActive(static_cast<int>(i) < numberOfPortals);

    // Stages count from 1 and 0 means nothing is saved yet. The stage also indexes waves, so a
    // list of 6 entries plays stages 1 to 5.
    towerStage = prefs.GetInt(KindKey(KEY_HIGHEST_ARC_TOWER));
    if (towerStage == 0) {
        towerStage = 1;
        prefs.SetInt(KindKey(KEY_HIGHEST_ARC_TOWER), 1);
    }

    if (tower) {
        // A stored stage that the wave list no longer has (the list was shortened) starts
        // the tower again from its first stage.
        if (towerStage < 1 || towerStage >= static_cast<int>(waves.size())) {
            towerStage = 1;
            prefs.SetInt(KindKey(KEY_HIGHEST_ARC_TOWER), 1);
        }
        enemyLvl = prefs.GetInt(KindKey(KEY_HIGHEST_ARC_TOWER_LEVEL));
        if (enemyLvl == 0) {
            enemyLvl = 1;
            prefs.SetInt(KindKey(KEY_HIGHEST_ARC_TOWER_LEVEL), 1);
        }
        // Both the goal and enemyLvl must be ready before the wave drops, since DropWave levels
        // the new enemies at once.
        enemyCounter = KillTargetOfStage(towerStage);
        DropWave();
        return;
    }
    // An endless arena gets no kill goal and no levelled enemies here.
    if (endless) return;

    // Each world-tour level raises the enemies by four: level 1 gives 1, 2 gives 5, 3 gives 9.
    enemyLvl = prefs.GetInt(KindKey(KEY_HIGHEST_LEVEL)) * 4 - 3;
    enemiesCharacters.clear();
    if (engine::GameObject* enemies = rt.Find(OBJ_ENEMIES)) LevelCharacters(*enemies);
}

// Gives every character under root the current enemyLvl, which must be set beforehand. The list is
// rebuilt each time, so it holds just the latest group.
void LevelManager::LevelCharacters(engine::GameObject& root) {
    enemiesCharacters.clear();
    for (Character* c : root.GetComponentsInChildren<Character>()) {
        c->setLevel(enemyLvl);
        enemiesCharacters.emplace_back(c->gameObject().ref(), c);
    }
}

// killedEnemies counts towards the current goal and restarts with each tower stage, while
// killedEnemiesTower runs on through them.
void LevelManager::IncKilledEnemies() {
    killedEnemies += 1;
    killedEnemiesTower += 1;
    if (endless) {
        if (auto* gui = GetComponent<GUIManager>()) gui->IncScore();
    }
    // A new best is stored at the kill itself, because an endless fight never reaches a win that
    // could store it.
    if (killedEnemies > highscore && mode != -1 && endless) {
        runtime().prefs().SetInt(KindKey(KEY_HIGHEST_ARC_ENDLESS), killedEnemies);
        highscore = killedEnemies;
    }
    CheckEndOfLevel();
}

void LevelManager::CheckEndOfLevel() {
    // Once levelWon is set, further kills cannot win the level and store its rewards a second
    // time.
    if (endless || levelWon || killedEnemies < enemyCounter) return;
    if (tower) {
        EndTowerStage();
        return;
    }
    WinWorldTourStage();
}

// Moves to the next stage, then either drops its wave in the same scene or, after towerMaxStages
// stages, ends the visit as won.
void LevelManager::EndTowerStage() {
    engine::SaveStore& prefs = runtime().prefs();
    towerStage += 1;
    // Past the last wave the tower starts over with stronger enemies: with 6 entries, clearing
    // stage 5 leads back to stage 1 and enemyLvl goes from 1 to 5.
    if (towerStage >= static_cast<int>(waves.size())) {
        towerStage = 1;
        prefs.SetInt(KindKey(KEY_HIGHEST_ARC_TOWER), 1);
        enemyLvl += 4;
        prefs.SetInt(KindKey(KEY_HIGHEST_ARC_TOWER_LEVEL), enemyLvl);
    }
    // The count restarts before the next wave, so its goal is met only by new kills.
    killedEnemies = 0;
    enemyCounter = KillTargetOfStage(towerStage);
    towerStageNow += 1;
    if (towerStageNow < towerMaxStages) {
        DropWave();
        return;
    }
    levelWon = true;
    prefs.SetInt(KindKey(KEY_HIGHEST_ARC_TOWER_SHOW), prefs.GetInt(KindKey(KEY_HIGHEST_ARC_TOWER_SHOW)) + 5);
    // Apart from a wrap to stage 1, the reached stage is saved only here; a visit left earlier
    // resumes from the stage saved before.
    prefs.SetInt(KindKey(KEY_HIGHEST_ARC_TOWER), towerStage);
    StartRoutine(ShowGUI(timeTillGUI, WINDOW_SUCCESS));
}

void LevelManager::WinWorldTourStage() {
    engine::Runtime& rt = runtime();
    engine::SaveStore& prefs = rt.prefs();
    const std::string& scene = rt.sceneName();
    levelWon = true;

    // The kind's last stage sends it back to stage 1 one level higher, which Start turns into
    // enemies four levels stronger.
    if (endlevel) {
        prefs.SetInt(KindKey(KEY_HIGHEST_STAGE), 1);
        prefs.SetInt(KindKey(KEY_HIGHEST_LEVEL), prefs.GetInt(KindKey(KEY_HIGHEST_LEVEL)) + 1);
        if (const char* lock = NextWorldTourLock(mode)) prefs.SetInt(lock, 1);
    } else {
        const int stage = prefs.GetInt(KindKey(KEY_HIGHEST_STAGE));
        // Progress moves only when the scene's name contains the saved stage number: with 3 saved,
        // a name with "3" stores 4, while replaying one with just "2" changes nothing.
        if (scene.find(std::to_string(stage)) != std::string::npos)
            prefs.SetInt(KindKey(KEY_HIGHEST_STAGE), stage + 1);
    }

    // An arcade stage also opens the arcade lock of its kind; the first kind found in the name
    // ends the search.
    for (int kind = 0; kind < ENEMY_KIND_COUNT; ++kind) {
        if (scene.find(std::string(SCENE_ARCADE_STAGE) + EnemyKindWord(kind)) == std::string::npos) continue;
        prefs.SetInt(kArcadeLocks[kind], 1);
        break;
    }

    if (engine::GameObject* player = rt.Find(OBJ_PLAYER))
        if (auto* character = player->GetComponent<Character>()) character->setTutorialMode(true);

    StartRoutine(ShowGUI(timeTillGUI, WINDOW_SUCCESS));
}

// A stage outside the list or an empty entry drops nothing; otherwise the copy is made at the
// origin and its characters are levelled right away.
void LevelManager::DropWave() {
    if (towerStage < 0 || towerStage >= static_cast<int>(waves.size())) return;
    const engine::Template* wave = waves[static_cast<std::size_t>(towerStage)];
    if (!wave) return;
    if (engine::GameObject* copy = runtime().Instantiate(*wave, engine::Vec3{}, engine::Vec3{}))
        LevelCharacters(*copy);
}

// A coroutine: the fight runs on during the wait, and the GUIManager is looked up only afterwards.
engine::Routine LevelManager::ShowGUI(float waiting, int win) {
    co_await engine::WaitSeconds{waiting};
    if (auto* gui = GetComponent<GUIManager>()) gui->ShowWindow(win);
}

}  // namespace game
