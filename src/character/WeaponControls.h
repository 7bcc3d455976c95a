#pragma once

#include <string>

#include "platform/base/Routine.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflection.h"

namespace game {

class Character;

// The weapon input of a character: starts melee swings from the attack key or the on-screen
// attack button, and spells from the spell buttons with a shared cooldown.
class WeaponControls : public engine::Component {
public:
    static constexpr const char* TypeName = "WeaponControls";
    static void Reflect(engine::TypeBuilder<WeaponControls>& b);

    void Update() override;

    void setPunch() { punch = true; }
    void setCast(const std::string& castName);
    engine::Routine CastLock();

    engine::CompRef<Character> character;
    std::string FireButton;
    bool punch = false;
    bool cast = false;
    bool enemy = false;
    bool canCast = true;
    float castTimer = 0.f;
    std::string castType;
    bool _locked = false;
};

}  // namespace game
