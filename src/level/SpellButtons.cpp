/*
 * Keeps the spell buttons in step with the hero on each Update: cost text, shade for missing mana,
 * and the bars and rings of the shared lock. It finds the player anew every time and leaves the
 * buttons as they are when the player or one of its two components is missing. The lists run
 * parallel to spells and may be shorter.
 */
#include "level/SpellButtons.h"

#include <algorithm>

#include "character/Character.h"
#include "character/WeaponControls.h"
#include "level/LevelNames.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace game {

void SpellButtons::Reflect(engine::TypeBuilder<SpellButtons>& b) {
    using engine::Access;
    b.Field("spells", &SpellButtons::spells)
        .Field("costs", &SpellButtons::costs)
        .Field("shades", &SpellButtons::shades)
        .Field("lockBars", &SpellButtons::lockBars)
        .Field("rings", &SpellButtons::rings)
        .Field("_lockLeft", &SpellButtons::_lockLeft, Access::CodeOwned)
        .Field("_locked", &SpellButtons::_locked, Access::CodeOwned);
}

void SpellButtons::Update() {
    engine::GameObject* player = runtime().Find(OBJ_PLAYER);
    const auto* c = player ? player->GetComponent<Character>() : nullptr;
    const auto* weapon = player ? player->GetComponent<WeaponControls>() : nullptr;
    if (!c || !weapon) return;
    // The spells share one lock; it starts with a cast and lasts the weapon's cast time.
    const bool locked = !weapon->canCast;
    // Only the change from unlocked to locked loads the timer; loading it on every pass would keep
    // the bar full.
    if (locked && !_locked) _lockLeft = weapon->castTimer;
    _locked = locked;
    _lockLeft = locked ? std::max(0.f, _lockLeft - runtime().time().deltaTime) : 0.f;
    // With a cast time of 2 seconds and 0.5 left the share is 0.25. The test avoids dividing by a
    // zero cast time.
    const float lockShare = weapon->castTimer > 0.f ? _lockLeft / weapon->castTimer : 0.f;
    for (std::size_t i = 0; i < spells.size(); ++i) {
        // An index outside the hero's costs counts as a cost of 0.
        const int index = spells[i];
        const int cost = index >= 0 && index < static_cast<int>(c->castManaConsumption.size())
                             ? c->castManaConsumption[index]
                             : 0;
        // Text and active state are written only when they differ from what is already shown.
        if (i < costs.size())
            if (engine::GameObject* o = costs[i].get())
                if (auto* t = o->GetComponent<engine::Text>(); t && t->text != std::to_string(cost))
                    t->text = std::to_string(cost);
        if (i < shades.size())
            if (engine::GameObject* o = shades[i].get(); o && o->activeSelf() != (c->mana < cost))
                o->SetActive(c->mana < cost);
        for (auto* shown : {&lockBars, &rings})
            if (i < shown->size())
                if (engine::GameObject* o = (*shown)[i].get()) {
                    if (o->activeSelf() != locked) o->SetActive(locked);
                    if (auto* image = o->GetComponent<engine::Image>()) image->fillAmount = lockShare;
                }
    }
}

}  // namespace game
