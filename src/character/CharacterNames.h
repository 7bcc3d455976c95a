#pragma once

#include <cstddef>
#include <string_view>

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

// Names the character controllers rely on. Scenes and the rig's animation set must use them
// exactly.

// The limits of an enemy's walking area, found by name in the arcade scenes.
inline constexpr const char* OBJ_STOPPER_LEFT = "StopperLeft";
inline constexpr const char* OBJ_STOPPER_RIGHT = "StopperRight";

// Animation parameters the controllers set or read.
inline constexpr const char* ANIM_READY = "Ready";
inline constexpr const char* ANIM_RUN = "Run";
inline constexpr const char* ANIM_JUMP = "Jump";
inline constexpr const char* ANIM_JAB = "Jab";
inline constexpr const char* ANIM_SLASH = "Slash";
inline constexpr const char* ANIM_CAST = "Cast";
inline constexpr const char* ANIM_DEAD = "Dead";

// Clips of the rig's melee animation set: a swing arms the enemy's weapon volume; a ready clip
// tells that a swing has finished.
inline constexpr const char* CLIPS_SWING[] = {"SlashMelee1H", "JabMelee1H",       "SlashMelee2H",
                                              "JabMelee2H",   "SlashMeleePaired", "JabMeleePaired"};
inline constexpr const char* CLIPS_READY[] = {"ReadyMelee1H", "ReadyMelee2H"};

template <std::size_t N>
bool IsOneOfClips(std::string_view clip, const char* const (&clips)[N]) {
    for (const char* c : clips)
        if (clip == c) return true;
    return false;
}

}  // namespace game
