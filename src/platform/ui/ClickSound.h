#pragma once

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace engine {

// Answers the clicks that reached any button since the last frame with one play of the audio
// source beside it.
class ClickSound : public Component {
public:
    static constexpr const char* TypeName = "ClickSound";
    static void Reflect(TypeBuilder<ClickSound>& b);

    void Update() override;
};

}  // namespace engine
