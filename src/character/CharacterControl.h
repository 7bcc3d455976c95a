#pragma once

#include <string>

#include "platform/base/Math.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace engine {
class Animator;
class CharacterMover;
class SphereCollider;
}  // namespace engine

namespace game {

class Character;
class MeleeEffect;

// Moves a character through the side-view scene: the player from keys and on-screen buttons,
// an enemy character by its patrol / follow / attack behaviour. Keeps the figure, its bars and
// its hit-effect spawner facing the way it moves.
class CharacterControl : public engine::Component {
public:
    static constexpr const char* TypeName = "CharacterControl";
    static void Reflect(engine::TypeBuilder<CharacterControl>& b);

    void Start() override;
    void Update() override;

    void Move(bool left, bool right, bool jump);
    void MoveEnemy(bool left, bool right);
    void SlideBackwards();
    void setSliding(bool state);
    void Turn(float direction);

    void setFollowPlayer(bool state) { followPlayer = state; }
    void setAttackPlayer(bool state) { attackPlayer = state; }
    void setLeftRun(bool state) { guiLeftButton = state; }
    void setRightRun(bool state) { guiRightButton = state; }
    void setJump(bool state) { guiJumpButton = state; }
    void setDeath(bool state) { alive = !state; }

    std::string LeftButton = "Left";
    std::string RightButton = "Right";
    std::string JumpButton = "Space";
    int speed = 0;
    bool enemy = false;
    bool wizard = false;
    bool followPlayer = false;
    bool attackPlayer = false;
    engine::CompRef<engine::SphereCollider> weaponCollider;
    engine::ObjectRef stopperLeft;
    engine::ObjectRef stopperRight;
    engine::Vec3 _speed;
    engine::CompRef<Character> _character;
    engine::CompRef<engine::CharacterMover> _controller;
    engine::CompRef<MeleeEffect> effect;
    engine::ObjectRef player;
    engine::ObjectRef healthBar;
    engine::ObjectRef manaBar;
    float attackTimerDuration = 0.f;
    float attackTimer = 0.f;
    bool isAttacking = false;
    bool alive = true;
    bool guiLeftButton = false;
    bool guiRightButton = false;
    bool guiJumpButton = false;
    int walkSpeed = 0;
    bool sliding = false;
    float slideDurInit = 0.1f;
    float slideDur = 0.f;
    float slideDurLockedInit = 1.0f;
    float slideDurLocked = 0.f;
    bool targetSet = false;
    float targetX = 0.f;
    float patrolTimer = 0.f;
    float patrolTimerInit = 1.0f;
    float targetXDiff = 0.5f;

    // Falls per second squared while the player is in the air.
    static constexpr float GRAVITY = -25.f;
    // Local scale of a bar holder while its character faces right; the x sign flips facing left.
    static constexpr float BAR_SCALE = 0.005f;
    // A swing that is about to come is finished even after the player has left the attack sensor.
    static constexpr float ATTACK_FINISH = 0.4f;
    static constexpr float ATTACK_FINISH_LONG = 1.0f;
    static constexpr float ATTACK_TIMER_START = 1.0f;
    static constexpr float SLIDE_SPEED_FACTOR = 3.f;
    static constexpr float SLIDE_LIFT = 2.0f;
    // A player this far below the ground (y 0) has fallen out of the world: a gap, a content
    // mistake. Nothing of a stage lies this low.
    static constexpr float FALL_LIMIT = -10.f;

private:
    void SetupFacing();
    void FaceBars(float direction);
    void PlayerStep(float dt);
    void EnemyStep(float dt);
    void Attack(float dt);
    void Follow();
    void Patrol(float dt);
    void StartSwing();
    bool Grounded() const;
    int RunSpeed() const { return walkSpeed + speed; }
    float x() const;
    // The rig's state machine, and the character's own one (both name the rig root's).
    engine::Animator* rigAnimator() const;
    engine::Animator* stateMachine() const;
};

}  // namespace game
