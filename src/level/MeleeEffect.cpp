/*
 * Spawns a hit effect near a character, leaves it up for ANIM_DUR seconds and then removes it.
 * Effect and RandomEffect both start the ShowEffect routine, which does the placing and the
 * clean-up. Start looks the player up once, and the later calls use that reference for the
 * effect's height.
 */
#include "level/MeleeEffect.h"

#include "level/LevelNames.h"
#include "platform/core/Content.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"

namespace game {

void MeleeEffect::Reflect(engine::TypeBuilder<MeleeEffect>& b) {
    using engine::Access;
    b.Field("enemy", &MeleeEffect::enemy)
        .Field("tPlayer", &MeleeEffect::tPlayer, Access::CodeOwned)
        .Field("dir", &MeleeEffect::dir, Access::CodeOwned)
        .Field("effects", &MeleeEffect::effects)
        .Field("ANIM_DUR", &MeleeEffect::ANIM_DUR);
    b.Op("RandomEffect", &MeleeEffect::RandomEffect).Op("Turn", &MeleeEffect::Turn);
}

void MeleeEffect::Start() {
    if (engine::GameObject* player = runtime().Find(OBJ_PLAYER)) tPlayer = player->ref();
}

void MeleeEffect::Effect(int i, engine::GameObject& guy) {
    StartRoutine(ShowEffect(i, guy.ref()));
}

engine::Routine MeleeEffect::ShowEffect(int i, engine::ObjectRef guy) {
    engine::GameObject* target = guy.get();
    // An index outside the list or an empty slot ends the routine quietly, so callers need not
    // check theirs.
    if (!target || i < 0 || i >= static_cast<int>(effects.size()) || !effects[static_cast<std::size_t>(i)])
        co_return;
    engine::Runtime& rt = runtime();
    const float xMin = enemy ? EFFECT_OFFSET_ENEMY_X_MIN : EFFECT_OFFSET_X_MIN;
    const float xMax = enemy ? EFFECT_OFFSET_ENEMY_X_MAX : EFFECT_OFFSET_X_MAX;
    const float yMin = enemy ? EFFECT_OFFSET_ENEMY_Y_MIN : EFFECT_OFFSET_Y_MIN;
    const float yMax = enemy ? EFFECT_OFFSET_ENEMY_Y_MAX : EFFECT_OFFSET_Y_MAX;
    // The sideways scatter is multiplied by dir, so it follows the way the character faces.
    const float x = target->position().x + rt.random().Range(xMin, xMax) * static_cast<float>(dir);
    // The effect stands at the player's height, wherever the one hit stands.
    const engine::GameObject* player = tPlayer.get();
    const float baseY = player ? player->position().y : target->position().y;
    const float y = baseY + rt.random().Range(yMin, yMax);
    engine::GameObject* copy = rt.Instantiate(*effects[static_cast<std::size_t>(i)], {x, y, 0.f}, {});
    if (!copy) co_return;
    // The copy may be destroyed during the wait, so a reference is kept and resolved again
    // afterwards instead of holding the pointer.
    const engine::ObjectRef shown = copy->ref();
    co_await engine::WaitSeconds{ANIM_DUR};
    if (engine::GameObject* o = shown.get()) rt.Destroy(o);
}

void MeleeEffect::RandomEffect() {
    // The upper bound is not drawn: with three effects Range(0, 2) gives 0 or 1.
    const int index = runtime().random().Range(0, static_cast<int>(effects.size()) - 1);
    if (engine::GameObject* player = tPlayer.get()) StartRoutine(ShowEffect(index, player->ref()));
}

}  // namespace game
