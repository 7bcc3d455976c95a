#pragma once

#include <vector>

namespace engine {

class Animator;
class Runtime;

// Advances every animator once per frame, after the routines, and raises their clip events.
class AnimationSystem {
public:
    explicit AnimationSystem(Runtime& runtime) : _runtime(runtime) {}
    void Register(Animator& animator);
    void Unregister(Animator& animator);
    void Step(float deltaTime);

private:
    Runtime& _runtime;
    std::vector<Animator*> _animators;
};

}  // namespace engine
