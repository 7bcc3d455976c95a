#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflection.h"

namespace engine {
class SaveStore;
class Text;
}  // namespace engine

namespace game {

// What a result or pause window offers beside its figures, settled each time it opens: the
// double-coins offer only when the level earned coins, the endless best, and the next world-tour
// stage once it is open.
class ResultWindow : public engine::Component {
public:
    static constexpr const char* TypeName = "ResultWindow";
    static void Reflect(engine::TypeBuilder<ResultWindow>& b);

    void OnEnable() override;

    // Starts the stage after this one, as its stage button in the menu would.
    void LoadNextStage();

    // The world-tour stage after `scene` when that one is open ("Level3Mummies" gives
    // "Level4Mummies"); empty after the last stage and outside the world tour.
    static std::string NextStageScene(const std::string& scene, const engine::SaveStore& prefs);

    engine::ObjectRef doubleUp;
    engine::CompRef<engine::Text> tOffer;
    std::string offerText;  // "{coins}": the coins the level earned
    engine::ObjectRef best;
    engine::CompRef<engine::Text> tBest;
    std::string bestText;  // "{best}": the endless highscore of the kind
    engine::ObjectRef nextStage;
};

}  // namespace game
