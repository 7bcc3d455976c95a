#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace game {

// Loads scenes for UI buttons. In the menu it sits on "MenuManager" beside the menu controller,
// whose mode and enemy kind compose the name of a fighting scene.
class SceneLoader : public engine::Component {
public:
    static constexpr const char* TypeName = "SceneLoader";
    static void Reflect(engine::TypeBuilder<SceneLoader>& b);

    // The fighting scene of the menu's selection: name (world tour) or the arcade scene, plus the
    // enemy kind's word.
    void LoadLevel(const std::string& name);
    void LoadScene(const std::string& name);
    // Loads the active scene again (restarts a level).
    void ReloadScene();

    // The scene name LoadLevel composes for a mode and an enemy kind.
    static std::string LevelSceneName(const std::string& name, int mode, int enemyKind);

private:
    static constexpr const char* LEVEL_POSTFIX_SKELETONS = "Skeletons";
    static constexpr const char* LEVEL_POSTFIX_MUMMIES = "Mummies";
    static constexpr const char* LEVEL_POSTFIX_ZOMBIES = "Zombies";
    static constexpr const char* LEVEL_POSTFIX_WOLVES = "Wolves";
};

}  // namespace game
