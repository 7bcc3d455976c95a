/*
 * Collects attack and spell requests and serves at most one of them per frame once the rig is
 * ready and the figure is not dead. setPunch and setCast only record a request; Update later hands
 * it to the Character as a swing or a spell. The cooldown runs in its own routine, counted from
 * the accepted request and not from the moment the spell is cast.
 */
#include "character/WeaponControls.h"

#include "character/Character.h"
#include "character/CharacterNames.h"
#include "platform/animation/Animator.h"
#include "platform/animation/CharacterRig.h"
#include "platform/core/Runtime.h"

namespace game {

void WeaponControls::Reflect(engine::TypeBuilder<WeaponControls>& b) {
    using engine::Access;
    b.Field("Character", &WeaponControls::character)
        .Field("FireButton", &WeaponControls::FireButton, engine::FieldKind::Key)
        .Field("punch", &WeaponControls::punch, Access::CodeOwned)
        .Field("cast", &WeaponControls::cast, Access::CodeOwned)
        .Field("enemy", &WeaponControls::enemy)
        .Field("canCast", &WeaponControls::canCast, Access::CodeOwned)
        .Field("castTimer", &WeaponControls::castTimer)
        .Field("castType", &WeaponControls::castType, Access::CodeOwned)
        .Field("_locked", &WeaponControls::_locked, Access::CodeOwned);
    b.Op("setPunch", &WeaponControls::setPunch).Op("setCast", &WeaponControls::setCast);
    b.NamedRoutine("CastLock", &WeaponControls::CastLock);
}

void WeaponControls::setCast(const std::string& castName) {
    // A request during the cooldown is dropped, not queued. An accepted one waits in cast and
    // castType until Update serves it.
    if (!canCast) return;
    castType = castName;
    cast = true;
    StartRoutine(CastLock());
}

engine::Routine WeaponControls::CastLock() {
    canCast = false;
    co_await engine::WaitSeconds{castTimer};
    canCast = true;
}

void WeaponControls::Update() {
    Character* c = character.get();
    engine::Animator* rig = c ? c->animator.get() : nullptr;
    // Requests stay pending while the figure is not ready or is dead.
    _locked = !rig || !rig->GetBool(ANIM_READY) || rig->GetInteger(ANIM_DEAD) > 0;
    if (_locked || !c) return;

    const int type = c->weaponType;
    const bool melee = type == engine::CharacterRig::MELEE_1H || type == engine::CharacterRig::MELEE_2H ||
                       type == engine::CharacterRig::MELEE_PAIRED;
    const bool attack = (!enemy && runtime().input().GetKey(FireButton)) || punch;
    // A punch made without a melee weapon stays pending and does not hold back a spell. Odd frames
    // jab, even ones slash.
    if (melee && attack) {
        // An attack is served before a pending spell; the spell follows on a later frame.
        c->Swing(runtime().time().frameCount % 2 == 1 ? ANIM_JAB : ANIM_SLASH);
        punch = false;
    } else if (cast) {
        rig->SetTrigger(ANIM_CAST);
        cast = false;
        c->SpellCast(castType);
    }
}

}  // namespace game
