/*
 * Switches the toggle on the player's behalf and runs its bindings only on a real change.
 */
#include "platform/ui/Toggle.h"

#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"

namespace engine {

void Toggle::Reflect(TypeBuilder<Toggle>& b) {
    b.Field("isOn", &Toggle::isOn)
        .Field("interactable", &Toggle::interactable)
        .Field("onValueChanged", &Toggle::onValueChanged);
}

bool Toggle::SetAsPlayer(bool on) {
    if (!interactable || !enabled || !gameObject().activeInHierarchy()) return false;
    // Already in the wanted state counts as success, but no binding runs.
    if (isOn == on) return true;
    // Set before the bindings run, so they see the new state.
    isOn = on;
    const std::vector<Binding> copy = onValueChanged;
    for (const Binding& binding : copy) runtime().Invoke(binding);
    return true;
}

}  // namespace engine
