#pragma once

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace game {

// Kept as a type so that content naming it still loads; it does nothing.
class EnemyChanger : public engine::Component {
public:
    static constexpr const char* TypeName = "EnemyChanger";
    static void Reflect(engine::TypeBuilder<EnemyChanger>&) {}
};

}  // namespace game
