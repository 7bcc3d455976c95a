#pragma once

#include <string>
#include <vector>

#include "platform/core/Binding.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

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
