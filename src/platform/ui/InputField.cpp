/*
 * Applies the player's typing to the text and runs the bindings. Both entry points refuse an
 * unusable field and share Change; only TypeAsPlayer also runs the end-edit bindings, even when
 * the text stayed the same.
 */
#include "platform/ui/InputField.h"

#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"

namespace engine {

void InputField::Reflect(TypeBuilder<InputField>& b) {
    b.Field("text", &InputField::text)
        .Field("interactable", &InputField::interactable)
        .Field("onValueChanged", &InputField::onValueChanged)
        .Field("onEndEdit", &InputField::onEndEdit)
        .Field("submit", &InputField::submit);
}

bool InputField::Usable() const {
    return interactable && enabled && gameObject().activeInHierarchy();
}

void InputField::Change(const std::string& value) {
    if (value == text) return;
    // Stored before the bindings run, so they read the new text. The copied list keeps the loop
    // valid if a binding alters onValueChanged.
    text = value;
    const std::vector<Binding> copy = onValueChanged;
    for (const Binding& binding : copy) runtime().Invoke(binding);
}

bool InputField::TypeAsPlayer(const std::string& value) {
    if (!Usable()) return false;
    Change(value);
    const std::vector<Binding> copy = onEndEdit;
    for (const Binding& binding : copy) runtime().Invoke(binding);
    return true;
}

bool InputField::EditAsPlayer(const std::string& value) {
    if (!Usable()) return false;
    Change(value);
    return true;
}

}  // namespace engine
