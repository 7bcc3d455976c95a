#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflection.h"

namespace game {

// The captions of the arcade's per-kind records, which say what the numbers are: the tower's
// level or the endless arena's best, by the mode chosen before the window opens.
class ModeCaptions : public engine::Component {
public:
    static constexpr const char* TypeName = "ModeCaptions";
    static void Reflect(engine::TypeBuilder<ModeCaptions>& b);

    void OnEnable() override;

    std::vector<engine::ObjectRef> tower;
    std::vector<engine::ObjectRef> endless;
};

}  // namespace game
