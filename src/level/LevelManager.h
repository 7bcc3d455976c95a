#pragma once

#include <string>
#include <vector>

#include "platform/base/Routine.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflection.h"

namespace engine {
class Template;
}

namespace game {

class Character;

// Runs one fighting scene from its start to its result: works out the enemy kind from the scene
// name, shows the chosen portals, levels the enemies, releases the tower's waves and decides,
// kill by kill, when the level is won.
class LevelManager : public engine::Component {
public:
    static constexpr const char* TypeName = "LevelManager";
    static void Reflect(engine::TypeBuilder<LevelManager>& b);

    void Start() override;

    // One enemy character died.
    void IncKilledEnemies();
    // Ends the level or the tower stage once its kill target is reached.
    void CheckEndOfLevel();
    // Releases the wave of the current tower stage.
    void DropWave();
    // After `waiting` seconds of game time, shows window `win`.
    engine::Routine ShowGUI(float waiting, int win);

    int getKilledEnemies() const { return tower ? killedEnemiesTower : killedEnemies; }
    bool getEndless() const { return endless; }

    int enemyCounter = 0;

private:
    int killedEnemies = 0;
    int killedEnemiesTower = 0;

public:
    float timeTillGUI = 0.f;
    bool endlevel = false;
    bool endless = false;
    bool tower = false;
    int towerMaxStages = 0;
    int highscore = 0;

private:
    int mode = -1;
    int towerStage = 0;
    int towerStageNow = 0;

public:
    std::vector<const engine::Template*> waves;
    std::vector<const engine::Template*> wavesSkeletons;
    std::vector<const engine::Template*> wavesMummies;
    std::vector<const engine::Template*> wavesZombies;
    std::vector<const engine::Template*> wavesWolves;
    std::vector<int> enemiesInTowerStage;
    std::vector<engine::CompRef<Character>> enemiesCharacters;

private:
    int enemyLvl = 0;

public:
    std::vector<engine::ObjectRef> portals;

private:
    std::string KindKey(const char* base) const;
    int KillTargetOfStage(int stage) const;
    void LevelCharacters(engine::GameObject& root);
    void EndTowerStage();
    void WinWorldTourStage();

    // A level is won once: kills beyond the target do not write progress or open windows again.
    bool levelWon = false;
};

}  // namespace game
