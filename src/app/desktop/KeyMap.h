#pragma once

#include <string>
#include <vector>

namespace game {

// What a physical key does in the game: hold one of the runtime's key names, or work a control
// on the screen as a tap would (the first usable one of the listed objects).
struct KeyAction {
    enum class Kind { None, HeldKey, Control, ToggleFullscreen };
    Kind kind = Kind::None;
    std::string heldKey;
    std::vector<std::string> controls;
};

struct KeyHelp {
    std::string keys;
    std::string what;
};

// The desktop keyboard layout. keyName is SDL's name of the key ("Left", "A", "Space", "Escape").
class KeyMap {
public:
    static KeyAction Lookup(const std::string& keyName);
    // One line per action, for the help line of the pause window.
    static const std::vector<KeyHelp>& Help();
    static std::string HelpLine();
};

}  // namespace game
