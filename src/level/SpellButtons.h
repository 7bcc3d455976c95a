#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflection.h"

namespace game {

// What the spell buttons tell: each one's mana cost, a shade while the hero's mana is short of it
// and a bar and a ring that run down while the spells are locked after a cast. It reads the player and
// writes only its own labels, shades and bars, so a tap reaches the buttons as before.
class SpellButtons : public engine::Component {
public:
    static constexpr const char* TypeName = "SpellButtons";
    static void Reflect(engine::TypeBuilder<SpellButtons>& b);

    void Update() override;

    std::vector<int> spells;                  // each button's index into the hero's spell costs
    std::vector<engine::ObjectRef> costs;     // a text showing the cost
    std::vector<engine::ObjectRef> shades;    // shown while the mana is short
    std::vector<engine::ObjectRef> lockBars;  // filled by the time the lock has left
    std::vector<engine::ObjectRef> rings;     // radial images, the same share as a ring
    float _lockLeft = 0.f;
    bool _locked = false;
};

}  // namespace game
