#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflection.h"

namespace engine {
class Text;
}

namespace game {

// The in-level screens of a fighting scene: places the player at the start, frees the endless
// spawners, keeps the endless score and shows the success, failure, pause and resume windows.
class GUIManager : public engine::Component {
public:
    static constexpr const char* TypeName = "GUIManager";
    static void Reflect(engine::TypeBuilder<GUIManager>& b);

    void Start() override;

    // The score text goes up by one.
    void IncScore();
    // Shows window `win` (WINDOW_SUCCESS ...) and fills its texts.
    void ShowWindow(int win);

    std::vector<engine::ObjectRef> windows;
    engine::CompRef<engine::Text> tSuccEarnedMoney;
    engine::CompRef<engine::Text> tSuccEarnedXP;
    engine::CompRef<engine::Text> tSuccKilledEnemies;
    engine::CompRef<engine::Text> tSuccDoubleUpCoins;
    engine::CompRef<engine::Text> tFailEarnedMoney;
    engine::CompRef<engine::Text> tFailEarnedXP;
    engine::CompRef<engine::Text> tFailKilledEnemies;
    engine::CompRef<engine::Text> tPausEarnedMoney;
    engine::CompRef<engine::Text> tPausEarnedXP;
    engine::CompRef<engine::Text> tPausKilledEnemies;
    engine::CompRef<engine::Text> tScore;

private:
    void FillResults(const engine::CompRef<engine::Text>& money, const engine::CompRef<engine::Text>& xp,
                     const engine::CompRef<engine::Text>& kills, int earnedMoney, int earnedXP, int killed);
};

}  // namespace game
