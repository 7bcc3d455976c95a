#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflection.h"

namespace game {

// The fight's top bar: the hero's health and mana as bars with their numbers, the kills against
// the stage's goal ("3 / 5"; an endless arena's kills with its best), and the coins picked up in
// this level; the potion flasks dim with their buttons. It reads the player and the level and writes only its
// own labels and bars.
class HudTopBar : public engine::Component {
public:
    static constexpr const char* TypeName = "HudTopBar";
    static void Reflect(engine::TypeBuilder<HudTopBar>& b);

    void Update() override;

    engine::ObjectRef healthFill, healthText, manaFill, manaText, killsText, coinsText;
    // Each potion button's flask picture, dimmed as its button is when none is left.
    std::vector<engine::ObjectRef> potionButtons, potionFlasks;
};

}  // namespace game
