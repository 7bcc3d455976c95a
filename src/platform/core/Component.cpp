/*
 * Hands a component's routine calls to the runtime it reaches through its object, so _object must
 * be set before any of them.
 */
#include "platform/core/Component.h"

#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"

namespace engine {

Runtime& Component::runtime() const {
    return _object->runtime();
}

void Component::StartRoutine(Routine routine, const std::string& name) {
    runtime().StartRoutine(*this, std::move(routine), name);
}

bool Component::StartRoutine(const std::string& name, const Value& arg) {
    const RoutineInfo* info = _type->FindRoutine(name);
    if (!info) return false;
    runtime().StartRoutine(*this, info->make(*this, arg), name);
    return true;
}

void Component::StopRoutines(const std::string& name) {
    // StopAllRoutines passes an empty name to mean all routines, so an empty name is ignored here.
    if (!name.empty()) runtime().StopRoutines(*this, name);
}

void Component::StopAllRoutines() {
    runtime().StopRoutines(*this, {});
}

}  // namespace engine
