#pragma once

namespace game {

// Object names through which the menu's components find each other and the menu's UI. Content
// must use these names exactly.

inline constexpr const char* OBJ_DB_HANDLER = "DBHandler";
inline constexpr const char* OBJ_AD_MANAGER = "AdManager";
inline constexpr const char* OBJ_CROSS_PROMO = "CrossPromo";

// Lock overlays: the arcade and online choices, and the kinds of the world tour and the arcade.
inline constexpr const char* OBJ_ARC_LOCKED = "ArcLocked";
inline constexpr const char* OBJ_ONLINE_LOCKED = "OnlineLocked";
inline constexpr const char* OBJ_WT_LOCKED_MUMMIES = "WTLockedMummies";
inline constexpr const char* OBJ_WT_LOCKED_ZOMBIES = "WTLockedZombies";
inline constexpr const char* OBJ_WT_LOCKED_WOLVES = "WTLockedWolves";
inline constexpr const char* OBJ_ARC_LOCKED_MUMMIES = "ArcLockedMummies";
inline constexpr const char* OBJ_ARC_LOCKED_ZOMBIES = "ArcLockedZombies";
inline constexpr const char* OBJ_ARC_LOCKED_WOLVES = "ArcLockedWolves";

// A potion kind is one letter; it builds the names of its icon and buy button.
inline constexpr const char* POTION_HEALTH = "H";
inline constexpr const char* POTION_MANA = "M";
inline constexpr const char* POTION_ICON_SUFFIX = "Potion";
inline constexpr const char* POTION_BUTTON_SUFFIX = "Button";

// Diagnostic lines of the coin upload.
inline constexpr const char* LOG_COINS_IN_DB_OK = "Coins in DB - OK";
inline constexpr const char* LOG_COINS_IN_DB_ERROR = "Coins in DB - ERROR";

}  // namespace game
