/*
 * Keeps a state machine's parameters by name and has the runtime's animation system know the
 * component from Awake to OnDestroy. Lookups never create an entry, so an unset name reads as
 * false or 0. A bool, a trigger and an int of the same name are independent values.
 */
#include "platform/Animator.h"

#include "platform/AnimationSystem.h"
#include "platform/Runtime.h"

namespace engine {

void Animator::Reflect(TypeBuilder<Animator>& b) {
    b.Field("controller", &Animator::controller).Field("currentClip", &Animator::currentClip, Access::CodeOwned);
    b.Op("SetTrigger", &Animator::SetTrigger);
}

void Animator::Awake() {
    runtime().animation().Register(*this);
    _registered = true;
}

// The flag skips the removal if Awake never registered this animator.
void Animator::OnDestroy() {
    if (_registered) runtime().animation().Unregister(*this);
    _registered = false;
}

bool Animator::GetBool(const std::string& name) const {
    auto it = _params.find(name);
    return it != _params.end() && it->second.b;
}

bool Animator::IsTriggerSet(const std::string& name) const {
    auto it = _params.find(name);
    return it != _params.end() && it->second.trigger;
}

bool Animator::ConsumeTrigger(const std::string& name) {
    auto it = _params.find(name);
    if (it == _params.end() || !it->second.trigger) return false;
    it->second.trigger = false;
    return true;
}

int Animator::GetInteger(const std::string& name) const {
    auto it = _params.find(name);
    return it == _params.end() ? 0 : it->second.i;
}

// Does nothing here; a derived class can override it.
void Animator::Advance(float) {}

}  // namespace engine
