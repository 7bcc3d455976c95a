#pragma once

namespace game {

// Enemy kinds. The number ends the per-kind keys; the word ends the fighting scenes' names.
inline constexpr int ET_SKELETONS = 0;
inline constexpr int ET_MUMMIES = 1;
inline constexpr int ET_ZOMBIES = 2;
inline constexpr int ET_WOLVES = 3;
inline constexpr int ENEMY_KIND_COUNT = 4;

// The word of an enemy kind ("Skeletons"); "" for a number that is no kind.
inline constexpr const char* EnemyKindWord(int kind) {
    constexpr const char* words[ENEMY_KIND_COUNT] = {"Skeletons", "Mummies", "Zombies", "Wolves"};
    return kind >= 0 && kind < ENEMY_KIND_COUNT ? words[kind] : "";
}

// Game modes.
inline constexpr int GM_WORLDTOUR = 0;
inline constexpr int GM_ARCADE = 1;
inline constexpr int GM_ONLINE = 2;
inline constexpr int GM_ARCADE_TOWER = 3;
inline constexpr int GM_ARCADE_ENDLESS = 4;

// Windows of a fighting scene.
inline constexpr int WINDOW_SUCCESS = 0;
inline constexpr int WINDOW_FAILURE = 1;
inline constexpr int WINDOW_PAUSED = 2;
inline constexpr int WINDOW_RESUME = 3;

// Windows of the main menu, in the order of its window list.
inline constexpr int WINDOW_CATEGORIES = 0;
inline constexpr int WINDOW_WORLDTOUR1 = 1;
inline constexpr int WINDOW_WORLDTOUR2 = 2;
inline constexpr int WINDOW_ARCADE1 = 3;
inline constexpr int WINDOW_ARCADE2 = 4;
inline constexpr int WINDOW_SHOP = 5;
inline constexpr int WINDOW_SETTINGS = 6;
inline constexpr int WINDOW_SETTINGS_PRIVACY = 7;
inline constexpr int WINDOW_SETTINGS_PRIVACY_REVOKE = 8;
inline constexpr int WINDOW_SETTINGS_CREDITS = 9;
inline constexpr int WINDOW_SETTINGS_DELETE = 10;
inline constexpr int MENU_WINDOW_COUNT = 11;

// Spells.
inline constexpr int FIRE_CAST = 1;
inline constexpr int LIGHTNING_CAST = 2;
inline constexpr int WATER_CAST = 3;

// The name of a spell ("Fire"); "" for a number that is no spell.
inline constexpr const char* SpellName(int cast) {
    constexpr const char* names[] = {"", "Fire", "Lightning", "Water"};
    return cast >= FIRE_CAST && cast <= WATER_CAST ? names[cast] : "";
}

// Facing of a character.
inline constexpr int EFFECT_TURNED_LEFT = -1;
inline constexpr int EFFECT_TURNED_RIGHT = 1;

}  // namespace game
