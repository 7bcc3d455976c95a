#include "menu/SceneLoader.h"

#include "menu/GUIManagerMenu.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "state/Constants.h"

namespace game {

namespace {

const char* const LEVEL_POSTFIX_SKELETONS = "Skeletons";
const char* const LEVEL_POSTFIX_MUMMIES = "Mummies";
const char* const LEVEL_POSTFIX_ZOMBIES = "Zombies";
const char* const LEVEL_POSTFIX_WOLVES = "Wolves";
const char* const LEVEL_ARC_TOWER = "ArcTower";
const char* const LEVEL_ARC_ENDLESS = "ArcEndless";

}  // namespace

void SceneLoader::Reflect(engine::TypeBuilder<SceneLoader>& b) {
    b.Op("LoadLevel", &SceneLoader::LoadLevel)
        .Op("LoadScene", &SceneLoader::LoadScene)
        .Op("ReloadScene", &SceneLoader::ReloadScene);
}

std::string SceneLoader::LevelName(const std::string& name, int mode, int kind) {
    // The arcade scenes are one per kind, whatever the button passes.
    std::string scene = mode == GM_ARCADE_ENDLESS ? LEVEL_ARC_ENDLESS
                        : mode == GM_ARCADE_TOWER ? LEVEL_ARC_TOWER
                                                  : name;
    const char* const postfixes[] = {LEVEL_POSTFIX_SKELETONS, LEVEL_POSTFIX_MUMMIES, LEVEL_POSTFIX_ZOMBIES,
                                     LEVEL_POSTFIX_WOLVES};
    if (kind >= 0 && kind < ENEMY_KIND_COUNT) scene += postfixes[kind];
    return scene;
}

void SceneLoader::LoadLevel(const std::string& name) {
    const auto* menu = GetComponent<GUIManagerMenu>();
    const int mode = menu ? menu->getGameMode() : GM_WORLDTOUR;
    const int kind = menu ? menu->getEnemyType() : ET_SKELETONS;
    LoadScene(LevelName(name, mode, kind));
}

void SceneLoader::LoadScene(const std::string& name) {
    runtime().LoadScene(name);
}

void SceneLoader::ReloadScene() {
    runtime().LoadScene(runtime().sceneName());
}

}  // namespace game
