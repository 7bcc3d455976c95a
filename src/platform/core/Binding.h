#pragma once

#include <string>

#include "platform/core/Ref.h"
#include "platform/core/Value.h"

namespace engine {

// A UI binding as data: call OPERATION of the COMPONENT on TARGET, with an optional argument.
// A target outside the binding's own template is named instead (targetName) and found by name
// at the moment of the call, as the game finds its well-known objects.
struct Binding {
    ObjectRef target;
    std::string component;
    std::string operation;
    Value argument;  // Kind::None when the operation takes none
    std::string targetName = {};
    // In a template: the target's node (Kind::NodeRef), made the copy's object when it is spawned.
    Value node = {};
};

}  // namespace engine
