/*
 * Counts a timer down each frame; when it runs out, a new random pause is drawn and one burst is
 * placed at a random offset from the player's position.
 */
#include "menu/CoinBlaster.h"

#include "level/LevelNames.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"

namespace game {

void CoinBlaster::Reflect(engine::TypeBuilder<CoinBlaster>& b) {
    b.Field("coinBurst", &CoinBlaster::coinBurst)
        .Field("timerInitMin", &CoinBlaster::timerInitMin)
        .Field("timerInitMax", &CoinBlaster::timerInitMax)
        .Field("xMin", &CoinBlaster::xMin)
        .Field("xMax", &CoinBlaster::xMax)
        .Field("yMin", &CoinBlaster::yMin)
        .Field("yMax", &CoinBlaster::yMax)
        .Field("timer", &CoinBlaster::timer, engine::Access::CodeOwned);
}

void CoinBlaster::Update() {
    engine::Runtime& rt = runtime();
    timer -= rt.time().deltaTime;
    if (timer > 0.f) return;
    // Restarted before the checks below, so a missing player or template skips this burst and the
    // next try waits for a new pause.
    timer = rt.random().Range(timerInitMin, timerInitMax);
    const engine::GameObject* player = rt.Find(OBJ_PLAYER);
    if (!player || !coinBurst) return;
    const engine::Vec3 p = player->position();
    // The x offset is drawn first.
    const float x = p.x + rt.random().Range(xMin, xMax);
    const float y = p.y + rt.random().Range(yMin, yMax);
    rt.Instantiate(*coinBurst, {x, y, 0.f});
}

}  // namespace game
