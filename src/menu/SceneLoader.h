#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace game {

// Loads scenes for the UI buttons; in the menu it composes a fighting scene's name from the
// chosen mode and enemy kind of the GUIManagerMenu beside it.
class SceneLoader : public engine::Component {
public:
    static constexpr const char* TypeName = "SceneLoader";
    static void Reflect(engine::TypeBuilder<SceneLoader>& b);

    void LoadLevel(const std::string& name);
    void LoadScene(const std::string& name);
    void ReloadScene();

    // The scene LoadLevel loads for a button's name in a mode and with an enemy kind.
    static std::string LevelName(const std::string& name, int mode, int kind);
};

}  // namespace game
