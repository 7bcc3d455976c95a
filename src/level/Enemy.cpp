/*
 * Ties an enemy's hits to the player's animation: Start subscribes to the relay on the player's
 * rig, and the enemy itself then measures a hit event against the blade's tip, so one swing can
 * land on several enemies. Damage and the direct death call both end in the same Death routine,
 * with alive as the shared gate that keeps it from starting twice. Start has to find the player
 * for swings to land; getHitted and death also work without him.
 */
#include "level/Enemy.h"

#include <cmath>

#include "character/Character.h"
#include "level/LevelNames.h"
#include "level/MeleeEffect.h"
#include "platform/animation/AnimationEventRelay.h"
#include "platform/animation/Animator.h"
#include "platform/core/Content.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"

namespace game {

namespace {

// The relay of the player's rig root (the first child), or any below the player.
engine::AnimationEventRelay* PlayerRelay(engine::GameObject& player) {
    if (engine::GameObject* root = player.Child(0))
        if (auto* relay = root->GetComponent<engine::AnimationEventRelay>()) return relay;
    return player.GetComponentInChildren<engine::AnimationEventRelay>();
}

// Where the player's blade ends; the player himself when his rig names no tip.
engine::Vec3 WeaponTip(const Character& player) {
    if (const engine::GameObject* tip = player.weaponTip.get()) return tip->position();
    return player.gameObject().position();
}

}  // namespace

void Enemy::Reflect(engine::TypeBuilder<Enemy>& b) {
    using engine::Access;
    b.Field("ANIM_DUR", &Enemy::ANIM_DUR, Access::CodeOwned)
        .Field("stateMachine", &Enemy::stateMachine)
        .Field("_character", &Enemy::_character, Access::CodeOwned)
        .Field("effect", &Enemy::effect, Access::CodeOwned)
        .Field("optic", &Enemy::optic)
        .Field("deathEffect", &Enemy::deathEffect)
        .Field("deathEffect2", &Enemy::deathEffect2)
        .Field("health", &Enemy::health, Access::CodeOwned)
        .Field("healthStart", &Enemy::healthStart)
        .Field("multiplier", &Enemy::multiplier)
        .Field("healthAdd", &Enemy::healthAdd)
        .Field("defense", &Enemy::defense)
        .Field("lvl", &Enemy::lvl)
        .Field("alive", &Enemy::alive, Access::CodeOwned);
    b.Op("getHitted", &Enemy::getHitted).Op("death", &Enemy::death);
}

int Enemy::HealthAtLevel(int start, int add, float multiplier, int level) {
    int value = start;
    // Level 1 or lower keeps the start value. With start 100, add 10, multiplier 1.5 and level 3:
    // 110 × 1.5 = 165, then 175 × 1.5 = 262.5, cut to 262.
    for (int l = 2; l <= level; ++l) value = static_cast<int>(multiplier * static_cast<float>(value + add));
    return value;
}

void Enemy::Start() {
    if (engine::GameObject* player = runtime().Find(OBJ_PLAYER)) {
        if (auto* c = player->GetComponent<Character>()) _character = {player->ref(), c};
        if (auto* e = player->GetComponent<MeleeEffect>()) effect = {player->ref(), e};
    }
    health = HealthAtLevel(healthStart, healthAdd, multiplier, lvl);
    if (Character* c = _character.get()) {
        if (auto* relay = PlayerRelay(c->gameObject())) {
            _relay = {relay->gameObject().ref(), relay};
            relay->Subscribe(this, [this](const std::string& name) { OnAnimationEvent(name); });
        }
    }
}

void Enemy::OnDestroy() {
    // The subscribed callback holds a raw this, so it must be gone from the relay before the enemy
    // is.
    if (auto* relay = _relay.get()) relay->Unsubscribe(this);
}

void Enemy::OnAnimationEvent(const std::string& eventName) {
    if (eventName != ANIM_EVENT_HIT || !alive) return;
    const Character* player = _character.get();
    if (!player) return;
    const engine::Vec3 tip = WeaponTip(*player);
    const engine::Vec3 me = gameObject().position();
    // Depth is left out: a tip off by 1 and 1 is 1.41 away and hits, one off by 1.2 and 1 is 1.56
    // away and misses.
    if (std::hypot(tip.x - me.x, tip.y - me.y) >= HIT_REACH) return;
    if (auto* sm = stateMachine.get()) sm->SetTrigger(ANIM_IMPACT);
    getHitted(player->getDamage());
}

void Enemy::getHitted(int attack) {
    // A dying enemy takes no more hits.
    if (!alive) return;
    if (auto* e = effect.get()) e->Effect(0, gameObject());
    // An attack no stronger than the defense costs no health, rather than healing by the negative
    // difference; the hit effect has been started by then.
    const int damage = attack - defense;
    if (damage > 0) health -= damage;
    // An enemy left at exactly 0 lives on.
    if (health < 0) {
        alive = false;
        health = 0;
        StartRoutine(Death());
    }
}

void Enemy::death() {
    if (!alive) return;
    alive = false;
    StartRoutine(Death());
}

// Takes twice ANIM_DUR in all: the body goes after the first wait, and the effects, created under
// this object, have the second wait before the object itself is destroyed.
engine::Routine Enemy::Death() {
    engine::Runtime& rt = runtime();
    if (auto* sm = stateMachine.get()) sm->SetBool(ANIM_DIE, true);
    co_await engine::WaitSeconds{ANIM_DUR};
    if (engine::GameObject* body = optic.get()) rt.Destroy(body);
    for (const engine::Template* t : {deathEffect, deathEffect2}) {
        if (!t) continue;
        if (engine::GameObject* copy = rt.Instantiate(*t, &gameObject()))
            copy->SetLocalPosition({0.f, 1.f, 0.f});
    }
    co_await engine::WaitSeconds{ANIM_DUR};
    rt.Destroy(&gameObject());
}

}  // namespace game
