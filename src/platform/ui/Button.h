#pragma once

#include <vector>

#include "platform/core/Binding.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace engine {

// A UI button: click bindings, and press/release bindings for buttons that are held.
class Button : public Component {
public:
    static constexpr const char* TypeName = "Button";
    static void Reflect(TypeBuilder<Button>& b);

    // As the player would: only an active, interactable button reacts. False when it did not.
    bool Click();
    bool Press();
    bool Release();

    bool Usable() const;
    // A button whose own image is switched off is gone from the screen (an opened lock overlay):
    // it takes no taps, and taps reach what is below it.
    bool Shown() const;
    // A button with a screen rect is covered when a tap at its centre reaches another object's
    // image drawn above it (a lock overlay, a dialog): the tap never gets to the button.
    bool Covered() const;

    bool interactable = true;
    bool pressed = false;
    std::vector<Binding> onClick;
    std::vector<Binding> onPress;
    std::vector<Binding> onRelease;

private:
    void Fire(const std::vector<Binding>& bindings);
};

}  // namespace engine
