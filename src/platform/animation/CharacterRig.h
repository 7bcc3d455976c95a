#pragma once

#include <string>
#include <vector>

#include "platform/animation/Animator.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace engine {

// The 2D character rig: the figure's sprite slots, its weapon type and its animation state
// machine. Game characters derive from it.
class CharacterRig : public Component {
public:
    static constexpr const char* TypeName = "CharacterRig";
    static void Reflect(TypeBuilder<CharacterRig>& b);

    enum WeaponType { MELEE_1H = 0, MELEE_2H = 1, MELEE_PAIRED = 2, BOW = 3, FIREARM_1H = 4, FIREARM_2H = 5 };

    // Appearance operations; Initialize rebuilds the figure from the slots.
    void EquipMeleeWeapon(const std::string& weaponSprite, const std::string& trailSprite);
    void SetArmor(const std::vector<std::string>& sprites) { armor = sprites; }
    void SetShield(const std::string& sprite) { shield = sprite; }
    void SetHelmet(const std::string& sprite) { helmet = sprite; }
    void Initialize() { ++appearanceVersion; }
    // Starts a swing: the state machine picks the clip set of the weapon type held now.
    void Swing(const std::string& trigger);

    std::string head;
    std::string body;
    std::vector<std::string> armor;
    std::string shield;
    std::string helmet;
    std::string meleeWeapon;
    std::string meleeTrail;
    int weaponType = MELEE_1H;
    CompRef<Animator> animator;  // the state machine of the rig root
    ObjectRef weaponTip;         // a point at the blade's tip
    int appearanceVersion = 0;
};

}  // namespace engine
