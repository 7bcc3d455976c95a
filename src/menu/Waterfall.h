#pragma once

#include <vector>

#include "platform/base/Math.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflection.h"

namespace game {

// Water strips falling along their own y axis; one that drops below endY jumps back to startPos.
// Runs after every per-frame update, so the strips show where they end the frame.
class Waterfall : public engine::Component {
public:
    static constexpr const char* TypeName = "Waterfall";
    static void Reflect(engine::TypeBuilder<Waterfall>& b);

    void LateUpdate() override;

    std::vector<engine::ObjectRef> liqs;
    float speed = 0.f;
    engine::Vec3 startPos;
    float endY = 0.f;
};

}  // namespace game
