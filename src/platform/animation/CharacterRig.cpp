/*
 * Turns the configured look of a character into a list of named slots, each holding the sprites to
 * draw on it in order. Initialize rebuilds the whole list from the public fields, and SpritesOn
 * reads it. Changing a field therefore shows nothing until Initialize runs again, which
 * EquipMeleeWeapon does itself. Swing leaves the look alone and only sets animator parameters.
 */
#include "platform/animation/CharacterRig.h"

#include <string_view>

#include "platform/core/Content.h"
#include "platform/core/Runtime.h"
#include "platform/sprites/Sprite.h"

namespace engine {

void CharacterRig::Reflect(TypeBuilder<CharacterRig>& b) {
    b.Field("parts", &CharacterRig::parts)
        .Field("bodySprites", &CharacterRig::bodySprites, FieldKind::Sprite)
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

void CharacterRig::Awake() {
    // The configured look shows from the start.
    Initialize();
}

// Both calls just store parameters, so the animator reacts when it next advances. Without an
// animator the swing is ignored.
void CharacterRig::Swing(const std::string& trigger) {
    if (Animator* a = animator.get()) {
        a->SetInteger("WeaponType", weaponType);
        a->SetTrigger(trigger);
    }
}

void CharacterRig::EquipMeleeWeapon(const std::string& weaponSprite, const std::string& trailSprite,
                                    bool twoHanded) {
    meleeWeapon = weaponSprite;
    meleeTrail = trailSprite;
    weaponType = twoHanded ? MELEE_2H : MELEE_1H;
    Initialize();
}

void CharacterRig::Initialize() {
    const SpriteLibrary& library = runtime().content().sprites();
    // Names that are empty or absent from the library are left out here, so the slots list only
    // sprites that can be found.
    auto drawable = [&](const std::string& sprite) { return !sprite.empty() && library.Find(sprite); };
    // Each sprite's part name once, instead of once per slot it is tried on.
    std::vector<std::string_view> bodyParts, armorParts;
    bodyParts.reserve(bodySprites.size());
    armorParts.reserve(armor.size());
    // These lists run parallel to bodySprites and armor: index i must mean the same sprite in
    // both.
    for (const std::string& s : bodySprites) bodyParts.push_back(SpritePartName(s));
    for (const std::string& s : armor) armorParts.push_back(SpritePartName(s));
    _shown.clear();
    _shown.reserve(parts.size() + 4);
    for (const std::string& part : parts) {
        Slot slot{part, {}};
        // The bare body part first, the armor over it.
        for (std::size_t i = 0; i < bodySprites.size(); ++i)
            if (bodyParts[i] == part && drawable(bodySprites[i])) {
                // Only the first drawable body sprite is used, while every matching armor piece is
                // added. One body and two armor sprites for a part give three entries, body first.
                slot.sprites.push_back(bodySprites[i]);
                break;
            }
        for (std::size_t i = 0; i < armor.size(); ++i)
            if (armorParts[i] == part && drawable(armor[i])) slot.sprites.push_back(armor[i]);
        // Added even when nothing matched, so each part has a slot, possibly an empty one.
        _shown.push_back(std::move(slot));
    }
    const bool melee = weaponType == MELEE_1H || weaponType == MELEE_2H || weaponType == MELEE_PAIRED;
    // The slot is always added and just stays empty when its item is hidden. With MELEE_2H the
    // weapon and trail can show, but the shield slot has no sprites.
    auto equipment = [&](const char* name, const std::string& sprite, bool shows) {
        Slot slot{name, {}};
        if (shows && drawable(sprite)) slot.sprites.push_back(sprite);
        _shown.push_back(std::move(slot));
    };
    equipment(SLOT_HELMET, helmet, true);
    // A shield needs the free hand of a one-handed weapon.
    equipment(SLOT_SHIELD, shield, weaponType == MELEE_1H);
    equipment(SLOT_WEAPON, meleeWeapon, melee);
    equipment(SLOT_TRAIL, meleeTrail, melee);
    // Goes up on every rebuild, even if the result is the same, so comparing it with a remembered
    // value reveals that the slots were rebuilt.
    ++appearanceVersion;
}

// The reference points into the slot list and must not be kept across Initialize, which clears it.
// An unknown slot gives a shared empty list, and if two slots have the same name the first one
// answers.
const std::vector<std::string>& CharacterRig::SpritesOn(const std::string& slot) const {
    static const std::vector<std::string> kNone;
    for (const Slot& s : _shown)
        if (s.name == slot) return s.sprites;
    return kNone;
}

}  // namespace engine
