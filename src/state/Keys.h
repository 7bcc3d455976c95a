#pragma once

#include <string>
#include <string_view>

namespace game {

// Every key of the saved game state. A key is always used with the type noted here; an absent
// key reads as 0, 0.0 or "".

// The player.
inline constexpr const char* KEY_MONEY = "Money";  // int
inline constexpr const char* KEY_XP = "XP";        // int
inline constexpr const char* KEY_LVL = "Lvl";      // int, absent means level 1

// Bonuses of the equipped items.
inline constexpr const char* KEY_HP_EQUIP = "HPEquip";          // int
inline constexpr const char* KEY_MP_EQUIP = "MPEquip";          // int
inline constexpr const char* KEY_ATK_EQUIP = "ATKEquip";        // int
inline constexpr const char* KEY_DEF_EQUIP = "DEFEquip";        // int
inline constexpr const char* KEY_SWORD_LENGTH = "SwordLength";  // float, absent or 0 means 2.1

// Equipment: index of the equipped item per category, and bases of the per-item owned flags
// (KeyForItem; item 0 is owned without its key).
inline constexpr const char* KEY_EQ_ACTIVE_SWORD = "EQActiveSword";    // int
inline constexpr const char* KEY_EQ_ACTIVE_SHIELD = "EQActiveShield";  // int
inline constexpr const char* KEY_EQ_ACTIVE_ARMOR = "EQActiveArmor";    // int
inline constexpr const char* KEY_EQ_ACTIVE_HELMET = "EQActiveHelmet";  // int
inline constexpr const char* KEY_EQ_SWORD = "EQSword";                 // + item, int flag
inline constexpr const char* KEY_EQ_SHIELD = "EQShield";               // + item, int flag
inline constexpr const char* KEY_EQ_ARMOR = "EQArmor";                 // + item, int flag
inline constexpr const char* KEY_EQ_HELMET = "EQHelmet";               // + item, int flag

// Potions owned.
inline constexpr const char* KEY_AMN_HPOTIONS = "amnHPotions";  // int
inline constexpr const char* KEY_AMN_MPOTIONS = "amnMPotions";  // int

// Progress; the per-kind ones are bases for KeyForKind.
inline constexpr const char* KEY_NUMBER_OF_PORTALS = "NumberOfPortals";             // int
inline constexpr const char* KEY_HIGHEST_STAGE = "HighestStage";                    // + kind, int
inline constexpr const char* KEY_HIGHEST_LEVEL = "HighestLevel";                    // + kind, int
inline constexpr const char* KEY_HIGHEST_ARC_TOWER = "HighestArcTower";             // + kind, int
inline constexpr const char* KEY_HIGHEST_ARC_TOWER_LEVEL = "HighestArcTowerLevel";  // + kind, int
inline constexpr const char* KEY_HIGHEST_ARC_TOWER_SHOW = "HighestArcTowerShow";    // + kind, int
inline constexpr const char* KEY_HIGHEST_ARC_ENDLESS = "HighestArcEndless";         // + kind, int

// Unlocks, int flags.
inline constexpr const char* KEY_LOCK_WTM = "LockWTM";
inline constexpr const char* KEY_LOCK_WTZ = "LockWTZ";
inline constexpr const char* KEY_LOCK_WTW = "LockWTW";
inline constexpr const char* KEY_LOCK_ARC = "LockArc";
inline constexpr const char* KEY_LOCK_ARC_M = "LockArcM";
inline constexpr const char* KEY_LOCK_ARC_Z = "LockArcZ";
inline constexpr const char* KEY_LOCK_ARC_W = "LockArcW";
inline constexpr const char* KEY_LOCK_ONLINE = "LockOnline";  // never written by the game

// Account and consent.
inline constexpr const char* KEY_SHOW_FIRST_POLICY = "ShowFirstPolicy";  // int flag: consent given
inline constexpr const char* KEY_USERNAME_IS_SET = "UsernameIsSet";      // int flag
inline constexpr const char* KEY_USRNM = "USRNM";                        // text
inline constexpr const char* KEY_PRIVATE_CODE = "PrivateCode";           // text
inline constexpr const char* KEY_STORE_APP_ID = "StoreAppID";            // text
inline constexpr const char* KEY_TUTORIAL_ENDED = "TutorialEnded";       // int flag

// Rewards waiting for a finished video, and the next promotion descriptor.
inline constexpr const char* KEY_WAITING_FOR_FREE_POTIONS = "WaitingForFreePotions";  // int flag
inline constexpr const char* KEY_WAITING_FOR_FREE_COINS = "WaitingForFreeCoins";      // int flag
inline constexpr const char* KEY_ACT_AD = "ActAd";                                    // int

// The cross-promotion package's own keys, and its image file beside the store.
inline constexpr const char* KEY_GAME_NAME = "GameName";          // text
inline constexpr const char* KEY_GAME_EXTRIES = "GameExtries";    // int
inline constexpr const char* KEY_GAME_URL = "GameUrl";            // text
inline constexpr const char* KEY_PROMO_CLICKED = "PromoClicked";  // int flag
inline constexpr const char* KEY_PICTURE_ID = "PictureID";        // text
inline constexpr const char* PROMO_IMAGE_FILE = "PromoImage.jpg";

namespace detail {
inline std::string AppendNumber(std::string_view base, int number) {
    return std::string(base) + std::to_string(number);
}
}  // namespace detail

// A per-kind key: the base followed by the kind in decimal, no separator ("HighestStage0"; a
// scene that names no kind gives "HighestStage-1").
inline std::string KeyForKind(std::string_view base, int kind) {
    return detail::AppendNumber(base, kind);
}

// The count key of a potion kind named by its letter ("H" gives "amnHPotions").
inline std::string KeyForPotion(std::string_view letter) {
    return "amn" + std::string(letter) + "Potions";
}

// A per-item key of an equipment category ("EQSword0").
inline std::string KeyForItem(std::string_view base, int item) {
    return detail::AppendNumber(base, item);
}

}  // namespace game
