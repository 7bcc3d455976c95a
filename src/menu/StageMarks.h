#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflection.h"

namespace game {

// Marks on the world tour's stage buttons, settled each time the stage window opens for the chosen
// kind: a won mark on the stages below the highest open one, a lock on the stages not open yet.
class StageMarks : public engine::Component {
public:
    static constexpr const char* TypeName = "StageMarks";
    static void Reflect(engine::TypeBuilder<StageMarks>& b);

    void OnEnable() override;

    std::vector<engine::ObjectRef> wonMarks;   // by stage, stage 1 first
    std::vector<engine::ObjectRef> lockMarks;  // by stage, stage 1 first
};

}  // namespace game
