/*
 * Sets the won and lock marks from the highest stage saved for the chosen enemy kind, each time
 * the component is enabled. Without a menu controller it uses kind 0.
 */
#include "menu/StageMarks.h"

#include <algorithm>

#include "character/CharacterNames.h"
#include "menu/GUIManagerMenu.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/store/SaveStore.h"
#include "state/Keys.h"

namespace game {

void StageMarks::Reflect(engine::TypeBuilder<StageMarks>& b) {
    b.Field("wonMarks", &StageMarks::wonMarks).Field("lockMarks", &StageMarks::lockMarks);
}

void StageMarks::OnEnable() {
    engine::Runtime& rt = runtime();
    int kind = 0;
    if (engine::GameObject* manager = rt.Find(OBJ_MENU_MANAGER))
        if (const auto* menu = manager->GetComponent<GUIManagerMenu>()) kind = menu->getEnemyType();
    // The stages open one by one, so every open stage but the highest has been won this round.
    const int open = std::max(1, rt.prefs().GetInt(KeyForKind(KEY_HIGHEST_STAGE, kind)));
    // Index 0 is stage 1. With open at 3, stages 1 and 2 get the won mark and stage 3 gets neither
    // mark.
    for (std::size_t i = 0; i < wonMarks.size(); ++i)
        if (engine::GameObject* mark = wonMarks[i].get()) mark->SetActive(static_cast<int>(i) + 1 < open);
    // With open at 3 the locks start at index 3, which is stage 4. As open is at least 1, stage 1
    // is never locked.
    for (std::size_t i = 0; i < lockMarks.size(); ++i)
        if (engine::GameObject* mark = lockMarks[i].get()) mark->SetActive(static_cast<int>(i) >= open);
}

}  // namespace game
