#pragma once

#include <string>
#include <vector>

#include "platform/animation/Animator.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace engine {

// The 2D character rig: the figure's sprite slots, its weapon type and its animation state
// machine. Game characters derive from it.
//
// The figure is a set of body-part slots ("Head", "Torso", ...) and four equipment slots. A
// body or armor sprite shows on the slot its part name names (the last segment of the sprite's
// name, see SpritePartName), so a sprite still named "...(Clone)" fits no slot and shows
// nothing. What the rig shows is resolved by Initialize (the rebuild) and by EquipMeleeWeapon;
// the setters alone change only the slots' sources.
class CharacterRig : public Component {
public:
    static constexpr const char* TypeName = "CharacterRig";
    static void Reflect(TypeBuilder<CharacterRig>& b);

    enum WeaponType { MELEE_1H = 0, MELEE_2H = 1, MELEE_PAIRED = 2, BOW = 3, FIREARM_1H = 4, FIREARM_2H = 5 };

    // The equipment slots, after the body parts.
    static constexpr const char* SLOT_HELMET = "Helmet";
    static constexpr const char* SLOT_SHIELD = "Shield";
    static constexpr const char* SLOT_WEAPON = "Weapon";
    static constexpr const char* SLOT_TRAIL = "Trail";

    // One slot as shown: the sprites drawn on it, back to front.
    struct Slot {
        std::string name;
        std::vector<std::string> sprites;
    };

    void Awake() override;

    // Appearance operations.
    void EquipMeleeWeapon(const std::string& weaponSprite, const std::string& trailSprite,
                          bool twoHanded = false);
    void SetArmor(const std::vector<std::string>& sprites) { armor = sprites; }
    void SetShield(const std::string& sprite) { shield = sprite; }
    void SetHelmet(const std::string& sprite) { helmet = sprite; }
    void SetWeaponType(int type) { weaponType = type; }
    void Initialize();
    // Starts a swing: the state machine picks the clip set of the weapon type held now.
    void Swing(const std::string& trigger);

    // What the rig shows since the last rebuild: every body-part slot in the order of `parts`,
    // then the equipment slots.
    const std::vector<Slot>& shown() const { return _shown; }
    // The sprites shown on one slot; empty for an unknown slot.
    const std::vector<std::string>& SpritesOn(const std::string& slot) const;

    std::vector<std::string> parts = {"Head",  "Torso", "Pelvis", "ArmL",  "ArmR", "HandL",
                                      "HandR", "LegL",  "LegR",   "FootL", "FootR"};
    std::vector<std::string> bodySprites;  // the bare figure, one sprite per body part
    std::vector<std::string> armor;
    std::string shield;
    std::string helmet;
    std::string meleeWeapon;
    std::string meleeTrail;
    int weaponType = MELEE_1H;
    CompRef<Animator> animator;  // the state machine of the rig root
    ObjectRef weaponTip;         // a point at the blade's tip
    int appearanceVersion = 0;

private:
    std::vector<Slot> _shown;
};

}  // namespace engine
