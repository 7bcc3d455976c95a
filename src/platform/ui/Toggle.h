#pragma once

#include <vector>

#include "platform/core/Binding.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace engine {

// A UI checkbox; its change bindings run whenever the player changes it.
class Toggle : public Component {
public:
    static constexpr const char* TypeName = "Toggle";
    static void Reflect(TypeBuilder<Toggle>& b);

    // As the player would: false when the toggle is not usable.
    bool SetAsPlayer(bool on);

    bool isOn = false;
    bool interactable = true;
    std::vector<Binding> onValueChanged;
};

}  // namespace engine
