/*
 * Puts the player on the start place, keeps the endless score in a HUD text, and switches between
 * the result windows. LevelManager, found on the same object, calls IncScore for a kill in an
 * endless fight and ShowWindow after a win. ShowWindow gathers the earnings from the player's
 * Character and the kills from the game manager's LevelManager, writes them into the chosen
 * window, then leaves just that window active.
 */
#include "level/GUIManager.h"

#include <string>

#include "character/Character.h"
#include "level/LevelManager.h"
#include "level/LevelNames.h"
#include "platform/base/Numbers.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/ui/Text.h"
#include "state/Constants.h"

namespace game {

namespace {

void SetNumber(const engine::CompRef<engine::Text>& text, int value) {
    if (engine::Text* t = text.get()) t->text = std::to_string(value);
}

}  // namespace

void GUIManager::Reflect(engine::TypeBuilder<GUIManager>& b) {
    b.Field("windows", &GUIManager::windows)
        .Field("tSuccEarnedMoney", &GUIManager::tSuccEarnedMoney)
        .Field("tSuccEarnedXP", &GUIManager::tSuccEarnedXP)
        .Field("tSuccKilledEnemies", &GUIManager::tSuccKilledEnemies)
        .Field("tSuccDoubleUpCoins", &GUIManager::tSuccDoubleUpCoins)
        .Field("tFailEarnedMoney", &GUIManager::tFailEarnedMoney)
        .Field("tFailEarnedXP", &GUIManager::tFailEarnedXP)
        .Field("tFailKilledEnemies", &GUIManager::tFailKilledEnemies)
        .Field("tPausEarnedMoney", &GUIManager::tPausEarnedMoney)
        .Field("tPausEarnedXP", &GUIManager::tPausEarnedXP)
        .Field("tPausKilledEnemies", &GUIManager::tPausKilledEnemies)
        .Field("tScore", &GUIManager::tScore);
    b.Op("IncScore", &GUIManager::IncScore).Op("ShowWindow", &GUIManager::ShowWindow);
}

void GUIManager::Start() {
    engine::Runtime& rt = runtime();
    engine::GameObject* player = rt.Find(OBJ_PLAYER);
    engine::GameObject* startPlace = rt.Find(OBJ_START_PLACE);
    // The parent comes first because the local scale of 1 counts relative to it; either object
    // missing leaves the player where the scene has him.
    if (player && startPlace) {
        player->SetParent(startPlace, true);
        player->SetPosition(startPlace->position());
        player->SetLocalScale({1.f, 1.f, 1.f});
    }

    const auto* level = GetComponent<LevelManager>();
    // In an endless level the spawners are detached to the scene's root; in any other they stay
    // under their parents.
    if (level && level->endless) {
        for (const char* name : OBJ_ENEMY_SPAWNERS)
            if (engine::GameObject* spawner = rt.Find(name)) spawner->SetParent(nullptr, true);
    }
}

// The shown text is itself the store of the score: it is read back, raised and rewritten, so "7"
// becomes "8". Other code that changes this text changes the count.
void GUIManager::IncScore() {
    engine::Text* text = tScore.get();
    if (!text) return;
    int score = 0;
    engine::IntFromShownText(text->text, score);
    text->text = std::to_string(score + 1);
}

void GUIManager::FillResults(const engine::CompRef<engine::Text>& money,
                             const engine::CompRef<engine::Text>& xp,
                             const engine::CompRef<engine::Text>& kills, int earnedMoney, int earnedXP,
                             int killed) {
    SetNumber(money, earnedMoney);
    SetNumber(xp, earnedXP);
    SetNumber(kills, killed);
}

// The number picks both the texts to fill and the index of the window to show, so the order of
// windows must follow the WINDOW_ constants. Without a player or manager the figures stay 0.
void GUIManager::ShowWindow(int win) {
    engine::Runtime& rt = runtime();
    int earnedMoney = 0;
    int earnedXP = 0;
    if (engine::GameObject* player = rt.Find(OBJ_PLAYER))
        if (const auto* character = player->GetComponent<Character>()) {
            earnedMoney = character->getEarnedMoney();
            earnedXP = character->getEarnedXP();
        }
    int killed = 0;
    if (engine::GameObject* manager = rt.Find(OBJ_GAME_MANAGER))
        if (const auto* level = manager->GetComponent<LevelManager>()) killed = level->getKilledEnemies();

    switch (win) {
        case WINDOW_SUCCESS:
            FillResults(tSuccEarnedMoney, tSuccEarnedXP, tSuccKilledEnemies, earnedMoney, earnedXP, killed);
            // The offer shows twice the earned money, 60 for 30, and the two line breaks put it on
            // the third line of its text.
            if (engine::Text* t = tSuccDoubleUpCoins.get())
                t->text = "\n\n" + std::to_string(2 * earnedMoney);
            break;
        case WINDOW_FAILURE:
            FillResults(tFailEarnedMoney, tFailEarnedXP, tFailKilledEnemies, earnedMoney, earnedXP, killed);
            break;
        case WINDOW_PAUSED:
            FillResults(tPausEarnedMoney, tPausEarnedXP, tPausKilledEnemies, earnedMoney, earnedXP, killed);
            // Game time stands still from here; in this switch only WINDOW_RESUME sets it running
            // again.
            rt.time().timeScale = 0.f;
            break;
        case WINDOW_RESUME:
            rt.time().timeScale = 1.f;
            break;
        default:
            break;
    }

    // A number that matches no index hides every window in the list.
    for (std::size_t i = 0; i < windows.size(); ++i)
        if (engine::GameObject* w = windows[i].get()) w->SetActive(static_cast<int>(i) == win);
}

}  // namespace game
