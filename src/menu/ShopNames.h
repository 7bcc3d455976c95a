#pragma once

namespace game {

// Names the equipment shop relies on. The shop window's content must use them exactly.

// Objects found by name (the stat texts and "MONEYText" are in character/CharacterNames.h).
inline constexpr const char* OBJ_EQUIP_TEXT = "EQUIPText";
inline constexpr const char* OBJ_BUY_TEXT = "BUYText";

// Category labels, as "EQUIPText" shows them.
inline constexpr const char* SHOP_ARMOR = "Armor";
inline constexpr const char* SHOP_SWORD = "Sword";
inline constexpr const char* SHOP_SHIELD = "Shield";
inline constexpr const char* SHOP_HELMET = "Helmet";

// The action button's label for an item that is owned (or free).
inline constexpr const char* SHOP_EQUIP = "Equip";
// ... for the item that is equipped now: the button does nothing then.
inline constexpr const char* SHOP_EQUIPPED = "Equipped";

// Prefixes of the stat texts.
inline constexpr const char* SHOP_PREFIX_HP = "HP:";
inline constexpr const char* SHOP_PREFIX_MP = "MP:";
inline constexpr const char* SHOP_PREFIX_ATK = "ATK:";
inline constexpr const char* SHOP_PREFIX_DEF = "DEF:";

}  // namespace game
