#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace engine {

// A UI text. Some game values live in texts and are parsed back, so the text is the state.
class Text : public Component {
public:
    static constexpr const char* TypeName = "Text";
    static void Reflect(TypeBuilder<Text>& b);

    void SetText(std::string value) { text = std::move(value); }

    std::string text;
    float fontSize = 24.f;
    Color color{1.f, 1.f, 1.f, 1.f};
};

}  // namespace engine
