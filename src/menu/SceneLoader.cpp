/*
 * Turns the menu's selection into a scene name and asks the runtime to load it. LoadLevel reads
 * mode and enemy kind from the controller on the same object, composes the name and passes it on
 * to LoadScene, which loads a name as given.
 */
#include "menu/SceneLoader.h"

#include "level/LevelNames.h"
#include "menu/GUIManagerMenu.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "state/Constants.h"

namespace game {

void SceneLoader::Reflect(engine::TypeBuilder<SceneLoader>& b) {
    b.Op("LoadLevel", &SceneLoader::LoadLevel)
        .Op("LoadScene", &SceneLoader::LoadScene)
        .Op("ReloadScene", &SceneLoader::ReloadScene);
}

std::string SceneLoader::LevelSceneName(const std::string& name, int mode, int enemyKind) {
    // The two arcade modes ignore the name passed in. In the world tour "Level3" with ET_MUMMIES
    // gives "Level3Mummies".
    std::string scene = mode == GM_ARCADE_ENDLESS ? SCENE_ARC_ENDLESS
                        : mode == GM_ARCADE_TOWER ? SCENE_ARC_TOWER
                                                  : name;
    switch (enemyKind) {
        case ET_SKELETONS:
            return scene + LEVEL_POSTFIX_SKELETONS;
        case ET_MUMMIES:
            return scene + LEVEL_POSTFIX_MUMMIES;
        case ET_ZOMBIES:
            return scene + LEVEL_POSTFIX_ZOMBIES;
        case ET_WOLVES:
            return scene + LEVEL_POSTFIX_WOLVES;
        // An unknown kind adds no word, so the bare scene name is used.
        default:
            return scene;
    }
}

void SceneLoader::LoadLevel(const std::string& name) {
    // Outside the menu there is no selection: the menu's starting values (world tour, skeletons).
    const auto* menu = gameObject().GetComponent<GUIManagerMenu>();
    LoadScene(LevelSceneName(name, menu ? menu->getGameMode() : GM_WORLDTOUR,
                             menu ? menu->getEnemyType() : ET_SKELETONS));
}

void SceneLoader::LoadScene(const std::string& name) {
    runtime().LoadScene(name);
}

void SceneLoader::ReloadScene() {
    // The active name already carries its enemy word, so it must not go through LoadLevel, which
    // would append another.
    runtime().LoadScene(runtime().sceneName());
}

}  // namespace game
