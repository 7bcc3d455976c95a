/*
 * Walks the player through a list of prompts, one after the other. Start notes where the player
 * stands and shows the first prompt; Update asks Done about the current step and moves on by at
 * most one step per call. The index current ties steps, texts and the label together.
 */
#include "level/TutorialPrompts.h"

#include <cmath>

#include "character/CharacterControl.h"
#include "character/WeaponControls.h"
#include "level/LevelNames.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/ui/Text.h"

namespace game {

namespace {

constexpr float MOVED = 1.0f;   // how far the player must walk
constexpr float JUMPED = 0.5f;  // how far above where he stood

}  // namespace

void TutorialPrompts::Reflect(engine::TypeBuilder<TutorialPrompts>& b) {
    using engine::Access;
    b.Field("steps", &TutorialPrompts::steps)
        .Field("texts", &TutorialPrompts::texts)
        .Field("label", &TutorialPrompts::label)
        .Field("current", &TutorialPrompts::current, Access::CodeOwned);
}

void TutorialPrompts::Start() {
    if (engine::GameObject* player = runtime().Find(OBJ_PLAYER)) {
        _startX = player->position().x;
        _startY = player->position().y;
    }
    Show();
}

void TutorialPrompts::Update() {
    if (current >= static_cast<int>(steps.size())) return;
    // Without a player Done stays false, so the prompt waits.
    if (!Done(steps[current])) return;
    ++current;
    Show();
}

bool TutorialPrompts::Done(const std::string& step) {
    engine::GameObject* player = runtime().Find(OBJ_PLAYER);
    if (!player) return false;
    const engine::Vec3 p = player->position();
    const auto* control = player->GetComponent<CharacterControl>();
    const auto* weapon = player->GetComponent<WeaponControls>();
    // Distance counts from the starting place in both directions: from x = 2 the player must pass
    // 3 or drop below 1.
    if (step == "move") return std::fabs(p.x - _startX) > MOVED;
    if (step == "jump") return p.y > _startY + JUMPED;
    if (step == "attack")
        return weapon && !weapon->FireButton.empty() && runtime().input().GetKey(weapon->FireButton);
    if (step == "slide") return control && control->sliding;
    // A spell: its cast has started the spells' lock.
    return weapon && !weapon->canCast && weapon->castType == step;
}

void TutorialPrompts::Show() {
    // The label is a panel; its first child carries the text.
    engine::GameObject* o = label.get();
    engine::GameObject* line = o ? o->Child(0) : nullptr;
    auto* text = line ? line->GetComponent<engine::Text>() : nullptr;
    if (!text) return;
    // A step without a text hides the panel, yet Update still waits for it: with five steps and
    // three texts, the fourth runs unseen.
    const bool showing = current < static_cast<int>(texts.size()) && current < static_cast<int>(steps.size());
    text->text = showing ? texts[current] : "";
    o->SetActive(showing);
}

}  // namespace game
