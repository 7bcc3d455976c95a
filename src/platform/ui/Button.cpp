#include "platform/ui/Button.h"

#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"

namespace engine {

void Button::Reflect(TypeBuilder<Button>& b) {
    b.Field("interactable", &Button::interactable)
        .Field("pressed", &Button::pressed, Access::CodeOwned)
        .Field("onClick", &Button::onClick)
        .Field("onPress", &Button::onPress)
        .Field("onRelease", &Button::onRelease);
}

bool Button::Usable() const {
    return interactable && enabled && gameObject().activeInHierarchy();
}

void Button::Fire(const std::vector<Binding>& bindings) {
    // A binding may reload the scene or remove this button: work on a copy.
    const std::vector<Binding> copy = bindings;
    for (const Binding& binding : copy) runtime().Invoke(binding);
}

bool Button::Click() {
    if (!Usable()) return false;
    Fire(onClick);
    return true;
}

bool Button::Press() {
    if (!Usable()) return false;
    pressed = true;
    Fire(onPress);
    return true;
}

bool Button::Release() {
    if (!pressed) return false;
    pressed = false;
    Fire(onRelease);
    return true;
}

}  // namespace engine
