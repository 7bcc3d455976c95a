#pragma once

#include <string>
#include <vector>

#include "platform/Binding.h"
#include "platform/Component.h"
#include "platform/Reflection.h"

namespace engine {

// A UI text entry; its end-edit bindings run when the player finishes typing.
class InputField : public Component {
public:
    static constexpr const char* TypeName = "InputField";
    static void Reflect(TypeBuilder<InputField>& b);

    bool TypeAsPlayer(const std::string& value);

    std::string text;
    bool interactable = true;
    std::vector<Binding> onEndEdit;
};

}  // namespace engine
