#pragma once

#include <string>
#include <vector>

#include "platform/core/Binding.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace engine {

// A UI text entry. Its change bindings run whenever the player changes the text, its end-edit
// bindings when the player finishes typing. Return while typing clicks `submit` (the window's
// confirm button), and the field keeps the keyboard.
class InputField : public Component {
public:
    static constexpr const char* TypeName = "InputField";
    static void Reflect(TypeBuilder<InputField>& b);

    // The text the player ended an edit with. False when the field is not usable.
    bool TypeAsPlayer(const std::string& value);
    // The text while the player types it.
    bool EditAsPlayer(const std::string& value);

    std::string text;
    bool interactable = true;
    std::vector<Binding> onValueChanged;
    std::vector<Binding> onEndEdit;
    ObjectRef submit;

private:
    bool Usable() const;
    void Change(const std::string& value);
};

}  // namespace engine
