#include "platform/resources/AnimationController.h"

#include <algorithm>

namespace engine {

const AnimationController::Clip* AnimationController::FindClip(const std::string& clipName) const {
    auto it = std::find_if(clips.begin(), clips.end(), [&](const Clip& c) { return c.name == clipName; });
    return it == clips.end() ? nullptr : &*it;
}

const AnimationController::Parameter* AnimationController::FindParameter(const std::string& paramName) const {
    auto it = std::find_if(parameters.begin(), parameters.end(),
                           [&](const Parameter& p) { return p.name == paramName; });
    return it == parameters.end() ? nullptr : &*it;
}

}  // namespace engine
