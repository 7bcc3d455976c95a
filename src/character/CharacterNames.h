#pragma once

#include "level/LevelNames.h"

namespace game {

// Object names and tags the characters rely on beyond the fighting scene's own. Scenes must use
// them exactly.

// Objects found by name.
inline constexpr const char* OBJ_MENU_MANAGER = "MenuManager";
inline constexpr const char* OBJ_HPOTION = "HPotion";
inline constexpr const char* OBJ_MPOTION = "MPotion";
inline constexpr const char* OBJ_HBUTTON = "HButton";
inline constexpr const char* OBJ_MBUTTON = "MButton";

// The shop window's stat texts.
inline constexpr const char* OBJ_LVL_TEXT = "LVLText";
inline constexpr const char* OBJ_XP_TEXT = "XPText";
inline constexpr const char* OBJ_MONEY_TEXT = "MONEYText";
inline constexpr const char* OBJ_HP_TEXT = "HPText";
inline constexpr const char* OBJ_MP_TEXT = "MPText";
inline constexpr const char* OBJ_ATK_TEXT = "ATKText";
inline constexpr const char* OBJ_DEF_TEXT = "DEFText";

// Tags.
inline constexpr const char* TAG_ENEMY_WEAPON = "EnemyWeapon";
inline constexpr const char* TAG_FIRE_CAST = "FireCast";
inline constexpr const char* TAG_LIGHTNING_CAST = "LightningCast";
inline constexpr const char* TAG_WATER_CAST = "WaterCast";

}  // namespace game
