#pragma once

#include "platform/base/Routine.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflection.h"

namespace game {

// A lock over a choice of the menu. A tap on it shakes it and shows, for a while, the caption
// that says what opens it; once the menu has switched the lock's image off it takes no taps.
class LockedChoice : public engine::Component {
public:
    static constexpr const char* TypeName = "LockedChoice";
    static void Reflect(engine::TypeBuilder<LockedChoice>& b);

    void OnDisable() override;

    void Tapped();

    engine::ObjectRef caption;
    float captionSeconds = 2.5f;
    float shakeSeconds = 0.4f;
    float shakeDistance = 10.f;

private:
    engine::Routine Shake();
    void Settle();

    bool _shaking = false;
    float _restX = 0.f;
};

}  // namespace game
