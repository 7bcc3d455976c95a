#include "app/desktop/KeyMap.h"

#include <map>

namespace game {

namespace {

KeyAction Held(const char* key) {
    return {KeyAction::Kind::HeldKey, key, {}};
}
KeyAction Controls(std::vector<std::string> names) {
    return {KeyAction::Kind::Control, {}, std::move(names)};
}

const std::map<std::string, KeyAction>& Table() {
    // The player's controller reads "Left", "Right", "Space" and the attack key "A"; the other
    // actions exist only as HUD buttons, so their keys work those buttons.
    static const std::map<std::string, KeyAction> table = {
        {"Left", Held("Left")},
        {"A", Held("Left")},
        {"Right", Held("Right")},
        {"D", Held("Right")},
        {"Space", Held("Space")},
        {"W", Held("Space")},
        {"Up", Held("Space")},
        {"J", Held("A")},
        {"Return", Held("A")},
        {"S", Controls({"SlideButton"})},
        {"Down", Controls({"SlideButton"})},
        {"1", Controls({"SpellFire"})},
        {"2", Controls({"SpellLightning"})},
        {"3", Controls({"SpellWater"})},
        {"H", Controls({"HPotion"})},
        {"M", Controls({"MPotion"})},
        // Escape closes a popup or the privacy policy, resumes or pauses a level, or steps back a
        // window in the menu.
        {"Escape", Controls({"PopupClose", "PolicyClose", "ResumeButton", "PauseButton", "BackButton"})},
        // A long text scrolls by its buttons; the mouse wheel arrives as these keys.
        {"PageUp", Controls({"ScrollUp"})},
        {"PageDown", Controls({"ScrollDown"})},
        {"WheelUp", Controls({"ScrollUp"})},
        {"WheelDown", Controls({"ScrollDown"})},
        {"F11", {KeyAction::Kind::ToggleFullscreen, {}, {}}},
    };
    return table;
}

}  // namespace

KeyAction KeyMap::Lookup(const std::string& keyName) {
    const auto& table = Table();
    auto it = table.find(keyName);
    return it == table.end() ? KeyAction{} : it->second;
}

const std::vector<KeyHelp>& KeyMap::Help() {
    static const std::vector<KeyHelp> help = {
        {"Left/Right or A/D", "run"},
        {"Space, W or Up", "jump"},
        {"J or Enter", "attack"},
        {"S or Down", "slide"},
        {"1 2 3", "fire, lightning, water"},
        {"H / M", "health / mana potion"},
        {"Esc", "pause"},
        {"F11", "full screen"},
    };
    return help;
}

std::string KeyMap::HelpLine() {
    std::string line;
    for (const auto& h : Help()) {
        if (!line.empty()) line += "   ";
        line += h.keys + ": " + h.what;
    }
    return line;
}

}  // namespace game
