/*
 * Settles what a result window shows when it opens, from the player's earned coins, the level
 * manager and the saved progress. OnEnable gathers these and switches the offer, the best row and
 * the next-stage button. NextStageScene decides whether a next stage exists and is open, both for
 * showing the button and for the tap that loads it.
 */
#include "level/ResultWindow.h"

#include <charconv>

#include "character/Character.h"
#include "level/LevelManager.h"
#include "level/LevelNames.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/store/SaveStore.h"
#include "platform/ui/Text.h"
#include "state/Keys.h"

namespace game {

namespace {

// Replaces the first occurrence only; a format without the placeholder comes back unchanged.
std::string Filled(std::string format, const std::string& placeholder, int value) {
    if (const auto at = format.find(placeholder); at != std::string::npos)
        format.replace(at, placeholder.size(), std::to_string(value));
    return format;
}

}  // namespace

void ResultWindow::Reflect(engine::TypeBuilder<ResultWindow>& b) {
    b.Field("doubleUp", &ResultWindow::doubleUp)
        .Field("tOffer", &ResultWindow::tOffer)
        .Field("offerText", &ResultWindow::offerText)
        .Field("best", &ResultWindow::best)
        .Field("tBest", &ResultWindow::tBest)
        .Field("bestText", &ResultWindow::bestText)
        .Field("nextStage", &ResultWindow::nextStage);
    b.Op("LoadNextStage", &ResultWindow::LoadNextStage);
}

std::string ResultWindow::NextStageScene(const std::string& scene, const engine::SaveStore& prefs) {
    const std::string prefix = SCENE_WORLD_TOUR;
    if (scene.compare(0, prefix.size(), prefix) != 0) return {};
    const char* first = scene.data() + prefix.size();
    const char* last = scene.data() + scene.size();
    int stage = 0;
    // Splits the name after the prefix: "Level3Mummies" gives stage 3 and leaves "Mummies" in
    // rest. A missing number, one too large for an int or one with a leading zero is turned down.
    const auto [rest, error] = std::from_chars(first, last, stage);
    if (error != std::errc{} || rest == first || *first == '0') return {};
    int kind = -1;
    for (int k = 0; k < ENEMY_KIND_COUNT; ++k)
        if (std::string_view(rest, static_cast<std::size_t>(last - rest)) == EnemyKindWord(k)) kind = k;
    if (kind < 0 || stage < 1 || stage >= WORLD_TOUR_STAGES) return {};
    // Only a stage the menu would start: it is open once HighestStage counts it.
    if (prefs.GetInt(KeyForKind(KEY_HIGHEST_STAGE, kind)) <= stage) return {};
    return prefix + std::to_string(stage + 1) + EnemyKindWord(kind);
}

void ResultWindow::OnEnable() {
    engine::Runtime& rt = runtime();
    // Stays 0 when no player or Character is found, which hides the offer.
    int earnedMoney = 0;
    if (engine::GameObject* player = rt.Find(OBJ_PLAYER))
        if (const auto* character = player->GetComponent<Character>())
            earnedMoney = character->getEarnedMoney();
    const LevelManager* level = nullptr;
    if (engine::GameObject* manager = rt.Find(OBJ_GAME_MANAGER))
        level = manager->GetComponent<LevelManager>();

    if (engine::GameObject* offer = doubleUp.get()) offer->SetActive(earnedMoney > 0);
    if (engine::Text* t = tOffer.get()) t->text = Filled(offerText, "{coins}", earnedMoney);

    const bool endless = level && level->getEndless();
    if (engine::GameObject* row = best.get()) row->SetActive(endless);
    // endless is true only when a level was found, so level is not null here.
    if (engine::Text* t = tBest.get(); t && endless) t->text = Filled(bestText, "{best}", level->highscore);

    if (engine::GameObject* button = nextStage.get())
        button->SetActive(!NextStageScene(rt.sceneName(), rt.prefs()).empty());
}

void ResultWindow::LoadNextStage() {
    engine::Runtime& rt = runtime();
    // Worked out again at the tap, so the call does nothing when no next stage is open.
    const std::string next = NextStageScene(rt.sceneName(), rt.prefs());
    if (!next.empty()) rt.LoadScene(next);
}

}  // namespace game
