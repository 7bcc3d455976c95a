#include "platform/animation/internal/AnimationSystem.h"

#include <algorithm>

#include "platform/animation/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"

namespace engine {

void AnimationSystem::Register(Animator& animator) {
    _animators.push_back(&animator);
}

void AnimationSystem::Unregister(Animator& animator) {
    _animators.erase(std::remove(_animators.begin(), _animators.end(), &animator), _animators.end());
}

void AnimationSystem::StepAnimation(float deltaTime) {
    // Events raised here may spawn or remove animators: walk by index over a stable count.
    const std::size_t count = _animators.size();
    for (std::size_t i = 0; i < count && i < _animators.size(); ++i) {
        Animator* a = _animators[i];
        if (a->enabled && a->gameObject().activeInHierarchy() && !a->gameObject().destroyed())
            _runtime.Guard([&] { a->Advance(deltaTime); });
    }
}

}  // namespace engine
