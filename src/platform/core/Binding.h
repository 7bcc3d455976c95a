#pragma once

#include <string>

#include "platform/core/Ref.h"
#include "platform/core/Value.h"

namespace engine {

// A UI binding as data: call OPERATION of the COMPONENT on TARGET, with an optional argument.
struct Binding {
    ObjectRef target;
    std::string component;
    std::string operation;
    Value argument;  // Kind::None when the operation takes none
};

}  // namespace engine
