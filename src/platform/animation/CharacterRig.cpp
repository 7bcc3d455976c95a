#include "platform/animation/CharacterRig.h"

namespace engine {

void CharacterRig::Reflect(TypeBuilder<CharacterRig>& b) {
    b.Field("head", &CharacterRig::head, FieldKind::Sprite)
        .Field("body", &CharacterRig::body, FieldKind::Sprite)
        .Field("armor", &CharacterRig::armor, FieldKind::Sprite)
        .Field("shield", &CharacterRig::shield, FieldKind::Sprite)
        .Field("helmet", &CharacterRig::helmet, FieldKind::Sprite)
        .Field("meleeWeapon", &CharacterRig::meleeWeapon, FieldKind::Sprite)
        .Field("meleeTrail", &CharacterRig::meleeTrail, FieldKind::Sprite)
        .Field("weaponType", &CharacterRig::weaponType)
        .Field("animator", &CharacterRig::animator)
        .Field("weaponTip", &CharacterRig::weaponTip)
        .Field("appearanceVersion", &CharacterRig::appearanceVersion, Access::CodeOwned);
    b.Op("Initialize", &CharacterRig::Initialize);
}

void CharacterRig::Swing(const std::string& trigger) {
    if (Animator* a = animator.get()) {
        a->SetInteger("WeaponType", weaponType);
        a->SetTrigger(trigger);
    }
}

void CharacterRig::EquipMeleeWeapon(const std::string& weaponSprite, const std::string& trailSprite) {
    meleeWeapon = weaponSprite;
    meleeTrail = trailSprite;
    weaponType = MELEE_1H;
}

}  // namespace engine
