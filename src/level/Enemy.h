#pragma once

#include <string>

#include "platform/base/Routine.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflection.h"

namespace engine {
class Animator;
class AnimationEventRelay;
class Template;
}  // namespace engine

namespace game {

class Character;
class MeleeEffect;

// A simple enemy that is not a full character: health growing with its level, a defense, hits
// from the player's sword swings and a two-step death. It counts no kill and drops nothing.
class Enemy : public engine::Component {
public:
    static constexpr const char* TypeName = "Enemy";
    static void Reflect(engine::TypeBuilder<Enemy>& b);

    void Start() override;
    void OnDestroy() override;

    // Hears the player's animation events; a "Hit" near the sword's tip lands on this enemy.
    void OnAnimationEvent(const std::string& eventName);
    void getHitted(int attack);
    void death();

    // Health at a level: grows by (health + add) × multiplier per level, truncated every level.
    static int HealthAtLevel(int start, int add, float multiplier, int level);

private:
    float ANIM_DUR = 1.0f;

public:
    engine::CompRef<engine::Animator> stateMachine;

private:
    engine::CompRef<Character> _character;
    engine::CompRef<MeleeEffect> effect;

public:
    engine::ObjectRef optic;
    const engine::Template* deathEffect = nullptr;
    const engine::Template* deathEffect2 = nullptr;
    int health = 0;
    int healthStart = 0;
    float multiplier = 0.f;
    int healthAdd = 0;
    int defense = 0;
    int lvl = 0;
    bool alive = true;

private:
    // The swing lands when the blade's tip comes this close.
    static constexpr float HIT_REACH = 1.5f;

    engine::Routine Death();
    engine::CompRef<engine::AnimationEventRelay> _relay;
};

}  // namespace game
