#pragma once

#include "platform/base/Math.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflection.h"

namespace game {

// One end of a portal: the player walking into it is moved beside its destination.
class PortalTransport : public engine::Component {
public:
    static constexpr const char* TypeName = "PortalTransport";
    static void Reflect(engine::TypeBuilder<PortalTransport>& b);

    // The destination's world position now; this portal's own when it has none.
    engine::Vec3 getNewPosition() const;

    engine::ObjectRef portal;
};

}  // namespace game
