#pragma once

#include <vector>

#include "platform/base/Routine.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflection.h"
#include "state/Constants.h"

namespace engine {
class Template;
}

namespace game {

// The hit-effect spawner of a character: shows a short-lived effect near whoever was hit, a little
// scattered, and remembers which way its character faces.
class MeleeEffect : public engine::Component {
public:
    static constexpr const char* TypeName = "MeleeEffect";
    static void Reflect(engine::TypeBuilder<MeleeEffect>& b);

    static constexpr int EFFECT_TURNED_LEFT = ::game::EFFECT_TURNED_LEFT;
    static constexpr int EFFECT_TURNED_RIGHT = ::game::EFFECT_TURNED_RIGHT;

    void Start() override;

    // Shows effect i near `guy`, the object that was hit.
    void Effect(int i, engine::GameObject& guy);
    engine::Routine ShowEffect(int i, engine::ObjectRef guy);
    // A random effect at the player; the last effect is never drawn.
    void RandomEffect();

    void Turn(int turn) { dir = turn; }
    int getDirection() const { return dir; }

    bool enemy = false;

private:
    engine::ObjectRef tPlayer;
    int dir = EFFECT_TURNED_RIGHT;

public:
    std::vector<const engine::Template*> effects;
    float ANIM_DUR = 0.f;

private:
    static constexpr float EFFECT_OFFSET_X_MIN = -1.0f;
    static constexpr float EFFECT_OFFSET_X_MAX = 1.0f;
    static constexpr float EFFECT_OFFSET_Y_MIN = 0.5f;
    static constexpr float EFFECT_OFFSET_Y_MAX = 1.5f;
    static constexpr float EFFECT_OFFSET_ENEMY_X_MIN = -1.0f;
    static constexpr float EFFECT_OFFSET_ENEMY_X_MAX = 1.0f;
    static constexpr float EFFECT_OFFSET_ENEMY_Y_MIN = 0.5f;
    static constexpr float EFFECT_OFFSET_ENEMY_Y_MAX = 1.5f;
};

}  // namespace game
