/*
 * Moves one figure per frame, from keys and gui flags for the player or by a short decision chain
 * for an enemy. Start links the parts on the object and in the scene, then Update runs one of the
 * two branches. An enemy attacks, else follows, else patrols between two stoppers, with
 * attackPlayer and followPlayer only read here. The shared _speed carries the player's velocity
 * from frame to frame, Turn keeps the scale, bars and melee effect facing the same way, and the
 * rig's current clip decides when the weapon volume is enabled.
 */
#include "character/CharacterControl.h"

#include <cmath>

#include "character/Character.h"
#include "character/CharacterNames.h"
#include "level/LevelNames.h"
#include "level/MeleeEffect.h"
#include "platform/animation/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CharacterMover.h"
#include "platform/physics/SphereCollider.h"
#include "state/Constants.h"

namespace game {

namespace {

using engine::Access;

// Where the rig keeps an enemy's weapon hit volume, from the character's object down.
constexpr std::size_t WEAPON_PATH[] = {0, 0, 0, 3, 1, 2, 3, 1};
// These child indexes, like the path above, depend on the order of children in the enemy's object.
// Reordering them there makes Start pick up the wrong parts.
constexpr std::size_t CHILD_HEALTH_BAR = 1;
constexpr std::size_t CHILD_FOLLOW_VOLUME = 2;
// An endless scene's enemies sense the player across the whole arena.
constexpr engine::Vec3 ENDLESS_SENSOR_SIZE{100.f, 2.8f, 1.f};

bool StartsWith(const std::string& s, const char* prefix) {
    // Searching backwards from position 0 can only match at the very start, so the rest of the
    // string is not scanned.
    return s.rfind(prefix, 0) == 0;
}

// The parameter type accepts only arrays of exactly eight indexes, so a path of another length
// does not compile. A missing child on the way gives nullptr.
engine::GameObject* ChildAt(engine::GameObject& root, const std::size_t (&path)[8]) {
    engine::GameObject* o = &root;
    for (std::size_t i : path) {
        o = o->Child(i);
        if (!o) return nullptr;
    }
    return o;
}

}  // namespace

// The strings are separate from the member pointers: renaming a member leaves its registered name
// as it was.
void CharacterControl::Reflect(engine::TypeBuilder<CharacterControl>& b) {
    using engine::FieldKind;
    b.Field("LeftButton", &CharacterControl::LeftButton, FieldKind::Key)
        .Field("RightButton", &CharacterControl::RightButton, FieldKind::Key)
        .Field("JumpButton", &CharacterControl::JumpButton, FieldKind::Key)
        .Field("speed", &CharacterControl::speed)
        .Field("enemy", &CharacterControl::enemy)
        .Field("wizard", &CharacterControl::wizard)
        .Field("followPlayer", &CharacterControl::followPlayer, Access::CodeOwned)
        .Field("attackPlayer", &CharacterControl::attackPlayer, Access::CodeOwned)
        .Field("weaponCollider", &CharacterControl::weaponCollider, Access::CodeOwned)
        .Field("stopperLeft", &CharacterControl::stopperLeft)
        .Field("stopperRight", &CharacterControl::stopperRight)
        .Field("_speed", &CharacterControl::_speed, Access::CodeOwned)
        .Field("_character", &CharacterControl::_character, Access::CodeOwned)
        .Field("_controller", &CharacterControl::_controller, Access::CodeOwned)
        .Field("effect", &CharacterControl::effect, Access::CodeOwned)
        .Field("player", &CharacterControl::player, Access::CodeOwned)
        .Field("healthBar", &CharacterControl::healthBar)
        .Field("manaBar", &CharacterControl::manaBar)
        .Field("attackTimerDuration", &CharacterControl::attackTimerDuration)
        .Field("attackTimer", &CharacterControl::attackTimer, Access::CodeOwned)
        .Field("isAttacking", &CharacterControl::isAttacking, Access::CodeOwned)
        .Field("alive", &CharacterControl::alive, Access::CodeOwned)
        .Field("guiLeftButton", &CharacterControl::guiLeftButton, Access::CodeOwned)
        .Field("guiRightButton", &CharacterControl::guiRightButton, Access::CodeOwned)
        .Field("guiJumpButton", &CharacterControl::guiJumpButton, Access::CodeOwned)
        .Field("walkSpeed", &CharacterControl::walkSpeed, Access::CodeOwned)
        .Field("sliding", &CharacterControl::sliding, Access::CodeOwned)
        .Field("slideDurInit", &CharacterControl::slideDurInit, Access::CodeOwned)
        .Field("slideDur", &CharacterControl::slideDur, Access::CodeOwned)
        .Field("slideDurLockedInit", &CharacterControl::slideDurLockedInit, Access::CodeOwned)
        .Field("slideDurLocked", &CharacterControl::slideDurLocked, Access::CodeOwned)
        .Field("targetSet", &CharacterControl::targetSet, Access::CodeOwned)
        .Field("targetX", &CharacterControl::targetX, Access::CodeOwned)
        .Field("patrolTimer", &CharacterControl::patrolTimer, Access::CodeOwned)
        .Field("patrolTimerInit", &CharacterControl::patrolTimerInit, Access::CodeOwned)
        .Field("targetXDiff", &CharacterControl::targetXDiff, Access::CodeOwned);
    // Move and MoveEnemy take several arguments, so only code calls them.
    b.Op("SlideBackwards", &CharacterControl::SlideBackwards)
        .Op("setSliding", &CharacterControl::setSliding)
        .Op("Turn", &CharacterControl::Turn)
        .Op("setFollowPlayer", &CharacterControl::setFollowPlayer)
        .Op("setAttackPlayer", &CharacterControl::setAttackPlayer)
        .Op("setLeftRun", &CharacterControl::setLeftRun)
        .Op("setRightRun", &CharacterControl::setRightRun)
        .Op("setJump", &CharacterControl::setJump)
        .Op("setDeath", &CharacterControl::setDeath);
}

// The rig's animator supplies the clip names that time a swing and takes the player's run and jump
// flags. An enemy's run flag goes to the state machine below instead. Both are null without a
// Character.
engine::Animator* CharacterControl::rigAnimator() const {
    Character* c = _character.get();
    return c ? c->animator.get() : nullptr;
}

engine::Animator* CharacterControl::stateMachine() const {
    Character* c = _character.get();
    return c ? c->getStateMachine() : nullptr;
}

float CharacterControl::x() const {
    return gameObject().position().x;
}

// Without a mover the figure counts as airborne, so it can neither steer nor start a slide.
bool CharacterControl::Grounded() const {
    engine::CharacterMover* mover = _controller.get();
    return mover && mover->isGrounded();
}

// ---------------------------------------------------------------- set-up

void CharacterControl::Start() {
    engine::GameObject& self = gameObject();
    engine::Runtime& rt = runtime();
    if (enemy) {
        if (engine::GameObject* bar = self.Child(CHILD_HEALTH_BAR)) healthBar = bar->ref();
        engine::GameObject* weapon = ChildAt(self, WEAPON_PATH);
        weaponCollider = engine::RefTo(weapon ? weapon->GetComponent<engine::SphereCollider>() : nullptr);
    }

    _character = engine::RefTo(self.GetComponent<Character>());
    if (engine::Animator* a = rigAnimator()) a->SetBool(ANIM_READY, true);
    _controller = engine::RefTo(self.GetComponent<engine::CharacterMover>());
    effect = engine::RefTo(self.GetComponent<MeleeEffect>());
    // A copy taken once; a later change of the walk speed in Character does not reach this field
    // by itself.
    if (Character* c = _character.get()) walkSpeed = c->getWalkSpeed();
    engine::GameObject* p = rt.Find(OBJ_PLAYER);
    player = p ? p->ref() : engine::ObjectRef{};

    // A tutorial enemy swings at once, and the bars keep their configured scale.
    const std::string& scene = rt.sceneName();
    if (scene == SCENE_TUTORIAL) return;

    const bool endless = StartsWith(scene, SCENE_ARC_ENDLESS);
    if (enemy && (endless || StartsWith(scene, SCENE_ARC_TOWER))) {
        if (endless)
            if (engine::GameObject* volume = self.Child(CHILD_FOLLOW_VOLUME))
                if (auto* box = volume->GetComponent<engine::BoxCollider>()) box->size = ENDLESS_SENSOR_SIZE;
        // In these scenes the stoppers are looked up by name and replace the configured ones. If
        // either is missing its reference is cleared, and Follow and Patrol then leave the enemy
        // standing.
        engine::GameObject* left = rt.Find(OBJ_STOPPER_LEFT);
        engine::GameObject* right = rt.Find(OBJ_STOPPER_RIGHT);
        stopperLeft = left ? left->ref() : engine::ObjectRef{};
        stopperRight = right ? right->ref() : engine::ObjectRef{};
    }

    const float facing = self.localScale().x >= 0.f ? 1.f : -1.f;
    // Bars and effect are set directly because Turn returns early when the figure already faces
    // the requested way, which would leave their first state unset.
    FaceBars(facing);
    if (MeleeEffect* e = effect.get()) e->Turn(facing >= 0.f ? EFFECT_TURNED_RIGHT : EFFECT_TURNED_LEFT);

    attackTimer = ATTACK_TIMER_START;
}

void CharacterControl::FaceBars(float direction) {
    // Counter-flipped so the bar reads the same way whichever way the figure faces.
    const engine::Vec3 scale{direction >= 0.f ? -BAR_SCALE : BAR_SCALE, BAR_SCALE, 1.f};
    if (engine::GameObject* bar = healthBar.get()) bar->SetLocalScale(scale);
    if (!enemy)
        if (engine::GameObject* bar = manaBar.get()) bar->SetLocalScale(scale);
}

// ---------------------------------------------------------------- frame step

void CharacterControl::Update() {
    // Attack and Follow use the player without a null check and rely on this test. The weapon
    // volume is switched off here because Attack, which normally does so, no longer runs.
    if (!alive || !player) {
        if (engine::SphereCollider* weapon = weaponCollider.get()) weapon->enabled = false;
        return;
    }
    const float dt = runtime().time().deltaTime;
    if (enemy)
        EnemyStep(dt);
    else
        PlayerStep(dt);
}

void CharacterControl::PlayerStep(float dt) {
    // Keys are ignored during a slide. The move comes before the countdown, so with 0.02 s left
    // and frames of 0.016 s the figure slides for two more frames.
    if (sliding) {
        SlideBackwards();
        slideDur -= dt;
        if (slideDur <= 0.f) setSliding(false);
    } else {
        const engine::Input& input = runtime().input();
        Move(input.GetKey(LeftButton), input.GetKey(RightButton), input.GetKey(JumpButton));
    }
    // The cooldown runs during the slide too.
    slideDurLocked -= dt;
    if (gameObject().position().y < FALL_LIMIT) {
        // Falling speed builds up in _speed, so it is cleared first; otherwise a player put back
        // at the start would still carry it.
        _speed = {};
        if (Character* c = _character.get()) c->FellOutOfTheWorld();
    }
}

void CharacterControl::EnemyStep(float dt) {
    // Cleared first so that only MoveEnemy has to set it; each path that leaves the enemy standing
    // then shows no run.
    if (engine::Animator* sm = stateMachine()) sm->SetBool(ANIM_RUN, false);
    // A swing that is about to come is finished even after the player has left the attack sensor.
    const bool finishing = (attackTimer < ATTACK_FINISH_LONG && attackTimerDuration > ATTACK_FINISH_LONG) ||
                           attackTimer < ATTACK_FINISH;
    if (attackPlayer || finishing)
        Attack(dt);
    else if (followPlayer)
        Follow();
    else
        Patrol(dt);
}

void CharacterControl::Attack(float dt) {
    // Drops the patrol destination, so Patrol picks a new one and waits again once the chase is
    // over.
    targetSet = false;
    engine::Animator* rig = rigAnimator();
    const std::string clip = rig ? rig->currentClip : std::string();
    engine::SphereCollider* weapon = weaponCollider.get();
    engine::GameObject* target = player.get();
    // The weapon volume follows the clip being played, not the timer: it is enabled when a swing
    // clip is first seen and disabled when another clip is. isAttacking makes the enabling and the
    // wizard's placement happen once per swing.
    if (IsOneOfClips(clip, CLIPS_SWING)) {
        if (!isAttacking) {
            if (weapon) weapon->enabled = true;
            isAttacking = true;
            // A wizard's spell lands on the player wherever he stands.
            if (wizard && weapon) weapon->gameObject().SetPosition(target->position());
        }
    } else {
        if (weapon) weapon->enabled = false;
        isAttacking = false;
        // Turning happens only outside a swing, so the player can get behind an enemy that is
        // already striking.
        Turn(target->position().x < x() ? EFFECT_TURNED_LEFT : EFFECT_TURNED_RIGHT);
    }
    // The timer restarts at the full duration and drops any overshoot: from -0.01 it goes to 2,
    // not 1.99, for a duration of 2.
    if (attackTimer <= 0.f) {
        attackTimer = attackTimerDuration;
        StartSwing();
    }
    attackTimer -= dt;
}

void CharacterControl::StartSwing() {
    // Odd frames jab and even frames slash, so frame 101 gives a jab and frame 102 a slash. This
    // varies the swings without drawing a random number.
    if (Character* c = _character.get())
        c->Swing(runtime().time().frameCount % 2 == 1 ? ANIM_JAB : ANIM_SLASH);
}

void CharacterControl::Follow() {
    targetSet = false;
    // isAttacking can still be set from Attack. The enemy then stands until the rig shows a ready
    // clip, so it does not glide along in the middle of a swing.
    if (isAttacking) {
        engine::Animator* rig = rigAnimator();
        // The swing finishes first.
        if (!rig || !IsOneOfClips(rig->currentClip, CLIPS_READY)) return;
    }
    isAttacking = false;
    engine::GameObject* left = stopperLeft.get();
    engine::GameObject* right = stopperRight.get();
    if (!left || !right) return;
    const float here = x();
    // Each direction is limited by its own stopper. With the left stopper at 2 and the player at
    // 1, an enemy at 3 walks to about 2 and waits there.
    if (player->position().x < here) {
        if (left->position().x < here) MoveEnemy(true, false);
    } else if (here < right->position().x) {
        MoveEnemy(false, true);
    }
}

void CharacterControl::Patrol(float dt) {
    engine::GameObject* left = stopperLeft.get();
    engine::GameObject* right = stopperRight.get();
    if (!left || !right) return;
    // The first frame only picks a random point between the stoppers and starts the pause. The
    // timer then stays negative during the walk, so the pause is not repeated before arrival.
    if (!targetSet) {
        targetSet = true;
        patrolTimer = patrolTimerInit;
        targetX = runtime().random().Range(left->position().x, right->position().x);
        return;
    }
    patrolTimer -= dt;
    if (patrolTimer >= 0.f) return;
    const float here = x();
    // A step seldom lands exactly on the target, so a margin counts as arrival: target 5 with
    // margin 0.2 accepts positions between 4.8 and 5.2. Without it the enemy could step back and
    // forth across the point.
    if (targetX - targetXDiff < here && here < targetX + targetXDiff) {
        targetSet = false;
        return;
    }
    if (here < targetX)
        MoveEnemy(false, true);
    else if (here > targetX)
        MoveEnemy(true, false);
}

// ---------------------------------------------------------------- movement

void CharacterControl::Move(bool left, bool right, bool jump) {
    const float dt = runtime().time().deltaTime;
    engine::CharacterMover* mover = _controller.get();
    // Read once before the mover runs, so steering and both animation flags use the same ground
    // state for the whole frame.
    const bool grounded = Grounded();
    // In the air the velocity of the last grounded frame stays: no steering, no second jump.
    if (grounded) {
        _speed = {};
        if (left || guiLeftButton) _speed.x = -static_cast<float>(RunSpeed());
        // Set after the left case, so right wins when both are held.
        if (right || guiRightButton) _speed.x = static_cast<float>(RunSpeed());
        // Take-off speed comes from both speeds: walkSpeed 4 and speed 3 give 2 + 6 = 8.
        if (jump || guiJumpButton) _speed.y = static_cast<float>(walkSpeed / 2 + 2 * speed);
        // A jump straight up passes 0 to Turn, which leaves the facing as it is.
        if (!(_speed == engine::Vec3{})) Turn(_speed.x);
    }
    if (engine::Animator* rig = rigAnimator()) {
        rig->SetBool(ANIM_RUN, grounded && std::fabs(_speed.x) > 0.01f);
        rig->SetBool(ANIM_JUMP, !grounded);
    }
    // Added after the ground reset and before the move. In the air _speed is not cleared, so the
    // sum grows from frame to frame and bends the jump into an arc.
    _speed.y += dt * GRAVITY;
    if (mover) mover->Move(_speed * dt);
}

void CharacterControl::MoveEnemy(bool left, bool right) {
    // Started from zero on each call, so an enemy has no momentum and stops as soon as it is no
    // longer told to move.
    _speed = {};
    if (left) _speed.x = -static_cast<float>(RunSpeed());
    if (right) _speed.x = static_cast<float>(RunSpeed());
    if (!(_speed == engine::Vec3{})) Turn(_speed.x);
    if (engine::Animator* sm = stateMachine()) sm->SetBool(ANIM_RUN, _speed.x != 0.f);
    // Enemies walk on a line: no gravity, no collisions.
    engine::GameObject& self = gameObject();
    self.SetPosition(self.position() + _speed * runtime().time().deltaTime);
}

void CharacterControl::setSliding(bool state) {
    // Only a new slide is refused, during the cooldown or in the air. While sliding, the test is
    // skipped, so the slide can end off the ground; passing true again then restarts both timers
    // and the effect.
    if (!sliding && (slideDurLocked > 0.f || !Grounded())) return;
    sliding = state;
    if (!state) return;
    slideDur = slideDurInit;
    slideDurLocked = slideDurLockedInit;
    if (Character* c = _character.get()) c->showSlideEffect();
}

void CharacterControl::SlideBackwards() {
    // Against the facing, three times the run speed and slightly upwards; no gravity.
    _speed = {-SLIDE_SPEED_FACTOR * static_cast<float>(RunSpeed()), SLIDE_LIFT, 0.f};
    // Facing right slides towards negative x and facing left towards positive x: at run speed 4
    // that is -12 or 12. If the slide ends in the air, Move keeps this velocity until landing.
    if (gameObject().localScale().x < 0.f) _speed.x = -_speed.x;
    if (engine::CharacterMover* mover = _controller.get()) mover->Move(_speed * runtime().time().deltaTime);
    if (engine::Animator* rig = rigAnimator()) rig->SetBool(ANIM_JUMP, true);
}

void CharacterControl::Turn(float direction) {
    engine::GameObject& self = gameObject();
    // A product of zero or more means no direction or one already faced. Scale 1 with direction -4
    // gives -4, so the figure flips to scale -1; only the sign of the direction counts, not its
    // size.
    if (self.localScale().x * direction >= 0.f) return;
    self.SetLocalScale({direction >= 0.f ? 1.f : -1.f, 1.f, 1.f});
    // Has to follow each change of the figure's scale, since the bar's own flip cancels it: 1
    // times -BAR_SCALE and -1 times BAR_SCALE are the same.
    FaceBars(direction);
    if (MeleeEffect* e = effect.get()) e->Turn(direction >= 0.f ? EFFECT_TURNED_RIGHT : EFFECT_TURNED_LEFT);
}

}  // namespace game
