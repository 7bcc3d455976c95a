/*
 * Polls the player's Character and the game manager's LevelManager on each Update and copies their
 * numbers into bars and labels, so nothing has to report a change to it. Write and Fill skip a
 * reference without an object or the needed component. When the player or the manager is not
 * found, the labels keep their last values.
 */
#include "level/HudTopBar.h"

#include <algorithm>
#include <string>

#include "character/Character.h"
#include "level/LevelManager.h"
#include "level/LevelNames.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace game {

namespace {

// Called every frame, so the text is assigned only when it differs.
void Write(engine::ObjectRef& label, const std::string& text) {
    if (engine::GameObject* o = label.get())
        if (auto* t = o->GetComponent<engine::Text>(); t && t->text != text) t->text = text;
}

// The casts keep the division from being a whole-number one: 30 of 120 fills 0.25. A max of 0 or
// less gives an empty bar instead of a division by zero.
void Fill(engine::ObjectRef& bar, int value, int max) {
    if (engine::GameObject* o = bar.get())
        if (auto* image = o->GetComponent<engine::Image>())
            image->fillAmount =
                max > 0 ? std::clamp(static_cast<float>(value) / static_cast<float>(max), 0.f, 1.f) : 0.f;
}

// A value below zero reads as 0: -5 of 100 becomes "0 / 100".
std::string OutOf(int value, int max) {
    return std::to_string(std::max(0, value)) + " / " + std::to_string(max);
}

}  // namespace

void HudTopBar::Reflect(engine::TypeBuilder<HudTopBar>& b) {
    b.Field("healthFill", &HudTopBar::healthFill)
        .Field("healthText", &HudTopBar::healthText)
        .Field("manaFill", &HudTopBar::manaFill)
        .Field("manaText", &HudTopBar::manaText)
        .Field("killsText", &HudTopBar::killsText)
        .Field("coinsText", &HudTopBar::coinsText)
        .Field("potionButtons", &HudTopBar::potionButtons)
        .Field("potionFlasks", &HudTopBar::potionFlasks);
}

void HudTopBar::Update() {
    engine::Runtime& rt = runtime();
    // Buttons and flasks pair by index, and the shorter list ends the loop. Only alpha is copied,
    // so a flask keeps its own colour.
    for (std::size_t i = 0; i < potionButtons.size() && i < potionFlasks.size(); ++i) {
        engine::GameObject *button = potionButtons[i].get(), *flask = potionFlasks[i].get();
        const auto* from = button ? button->GetComponent<engine::Image>() : nullptr;
        auto* to = flask ? flask->GetComponent<engine::Image>() : nullptr;
        if (from && to) to->color.a = from->color.a;
    }
    if (engine::GameObject* player = rt.Find(OBJ_PLAYER))
        if (const auto* c = player->GetComponent<Character>()) {
            Fill(healthFill, c->health, c->healthMax);
            Write(healthText, OutOf(c->health, c->healthMax));
            Fill(manaFill, c->mana, c->manaMax);
            Write(manaText, OutOf(c->mana, c->manaMax));
            Write(coinsText, "Coins " + std::to_string(c->getEarnedMoney()));
        }
    if (engine::GameObject* manager = rt.Find(OBJ_GAME_MANAGER))
        if (const auto* level = manager->GetComponent<LevelManager>()) {
            const int kills = level->getKilledEnemies();
            // Endless takes the larger of kills and stored best, so 12 kills against a best of 9
            // show "Best 12". A tower shows the bare count; other levels show it against
            // enemyCounter.
            Write(killsText, level->getEndless() ? "Kills " + std::to_string(kills) + "  Best " +
                                                       std::to_string(std::max(kills, level->highscore))
                             : level->tower ? "Kills " + std::to_string(kills)
                                            : "Kills " + OutOf(kills, level->enemyCounter));
        }
}

}  // namespace game
