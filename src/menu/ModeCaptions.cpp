/*
 * Shows one group of captions and hides the other each time the component is enabled, by the game
 * mode read from the menu controller on the menu manager object. Empty references are skipped.
 */
#include "menu/ModeCaptions.h"

#include "character/CharacterNames.h"
#include "menu/GUIManagerMenu.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "state/Constants.h"

namespace game {

void ModeCaptions::Reflect(engine::TypeBuilder<ModeCaptions>& b) {
    b.Field("tower", &ModeCaptions::tower).Field("endless", &ModeCaptions::endless);
}

void ModeCaptions::OnEnable() {
    // Stays in force when the manager or its controller is not found; it matches neither arcade
    // mode, so both groups are hidden.
    int mode = GM_WORLDTOUR;
    if (engine::GameObject* manager = runtime().Find(OBJ_MENU_MANAGER))
        if (const auto* menu = manager->GetComponent<GUIManagerMenu>()) mode = menu->getGameMode();
    for (const auto& caption : tower)
        if (engine::GameObject* o = caption.get()) o->SetActive(mode == GM_ARCADE_TOWER);
    for (const auto& caption : endless)
        if (engine::GameObject* o = caption.get()) o->SetActive(mode == GM_ARCADE_ENDLESS);
}

}  // namespace game
