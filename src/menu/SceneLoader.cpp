#include "menu/SceneLoader.h"

#include "level/LevelNames.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "state/Constants.h"

namespace game {

namespace {

// The menu controller builds on this folder's neighbours, so its selection is read through its
// reflection table by the field names of its data model.
constexpr const char* MENU_TYPE = "GUIManagerMenu";
constexpr const char* MENU_MODE = "mode";
constexpr const char* MENU_ENEMY_TYPE = "selectedEnemyType";

// An int field of a component, or 0 (the menu's value when its scene starts) when there is none.
int IntField(const engine::Component* c, const char* field) {
    const engine::FieldInfo* f = c ? c->type().FindField(field) : nullptr;
    return f && f->kind == engine::FieldKind::Int && !f->array ? f->get(*c).i : 0;
}

}  // namespace

void SceneLoader::Reflect(engine::TypeBuilder<SceneLoader>& b) {
    b.Op("LoadLevel", &SceneLoader::LoadLevel)
        .Op("LoadScene", &SceneLoader::LoadScene)
        .Op("ReloadScene", &SceneLoader::ReloadScene);
}

std::string SceneLoader::LevelSceneName(const std::string& name, int mode, int enemyKind) {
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
        default:
            return scene;
    }
}

void SceneLoader::LoadLevel(const std::string& name) {
    const engine::Component* menu = gameObject().GetComponent(MENU_TYPE);
    LoadScene(LevelSceneName(name, IntField(menu, MENU_MODE), IntField(menu, MENU_ENEMY_TYPE)));
}

void SceneLoader::LoadScene(const std::string& name) {
    runtime().LoadScene(name);
}

void SceneLoader::ReloadScene() {
    runtime().LoadScene(runtime().sceneName());
}

}  // namespace game
