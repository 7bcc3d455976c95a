#pragma once

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace engine {

// A UI window that buttons open and close: switches its own object on and off.
class Window : public Component {
public:
    static constexpr const char* TypeName = "Window";
    static void Reflect(TypeBuilder<Window>& b);

    void Open();
    void Close();
};

}  // namespace engine
