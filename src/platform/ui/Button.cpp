/*
 * Turns a player's click, press or release into the button's bindings. Click and Press first
 * require that the button is usable and that its centre isn't covered; Release depends only on an
 * earlier Press.
 */
#include "platform/ui/Button.h"

#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace engine {

void Button::Reflect(TypeBuilder<Button>& b) {
    b.Field("interactable", &Button::interactable)
        .Field("pressed", &Button::pressed, Access::CodeOwned)
        .Field("onClick", &Button::onClick)
        .Field("onPress", &Button::onPress)
        .Field("onRelease", &Button::onRelease);
}

bool Button::Usable() const {
    return interactable && enabled && gameObject().activeInHierarchy() && Shown();
}

bool Button::Shown() const {
    const auto* image = GetComponent<Image>();
    return !image || image->enabled;
}

bool Button::Covered() const {
    const auto* rect = GetComponent<RectTransform>();
    if (!rect) return false;
    const GameObject* top = RectTransform::TopTargetAt(runtime(), rect->screenRect().center());
    // The button's own descendants, such as an image laid over it, don't count as cover, and
    // neither does a centre where no image is hit.
    return top && top != &gameObject() && !top->IsDescendantOf(&gameObject());
}

void Button::Fire(const std::vector<Binding>& bindings) {
    // A binding may reload the scene or remove this button: work on a copy.
    const std::vector<Binding> copy = bindings;
    for (const Binding& binding : copy) runtime().Invoke(binding);
}

bool Button::Click() {
    if (!Usable() || Covered()) return false;
    // Noted before the bindings run, so a click counts even when there are none.
    runtime().input().NoteClick();
    Fire(onClick);
    return true;
}

bool Button::Press() {
    if (!Usable() || Covered()) return false;
    pressed = true;
    Fire(onPress);
    return true;
}

bool Button::Release() {
    // Usability isn't asked again: a button disabled or covered while held still runs its release
    // bindings, once per press.
    if (!pressed) return false;
    pressed = false;
    Fire(onRelease);
    return true;
}

}  // namespace engine
