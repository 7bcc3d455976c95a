/*
 * Starts with count empty sprite names, or none for a negative count.
 */
#include "menu/Armor.h"

namespace game {

Armor::Armor(int count) : sprites(count > 0 ? static_cast<std::size_t>(count) : 0) {}

}  // namespace game
