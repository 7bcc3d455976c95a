#pragma once

#include <vector>

#include "platform/core/Subsystem.h"

namespace engine {

class Animator;
class Runtime;

// Advances every animator once per frame, after the routines, and raises their clip events.
class AnimationSystem : public Subsystem {
public:
    explicit AnimationSystem(Runtime& runtime) : _runtime(runtime) {}
    void Register(Animator& animator);
    void Unregister(Animator& animator);
    void StepAnimation(float deltaTime) override;

private:
    Runtime& _runtime;
    std::vector<Animator*> _animators;
};

}  // namespace engine
