/*
 * Samples the pose of a body part from a clip and looks up clips and parameters by name. The
 * lookups are linear scans returning pointers into the controller's own vectors, so a pointer
 * lasts only until that vector grows.
 */
#include "platform/resources/AnimationController.h"

#include <algorithm>
#include <cmath>

namespace engine {

AnimationController::PoseKey AnimationController::Clip::PoseOf(const std::string& part, float time) const {
    const PoseTrack* track = nullptr;
    for (const PoseTrack& t : poses)
        if (t.part == part) track = &t;
    if (!track || track->keys.empty()) return {};
    const auto& keys = track->keys;
    // Negative times are raised to 0 before wrapping. With a length of 0.5, time 1.2 becomes 0.2
    // and exactly 0.5 becomes 0.
    if (loop && length > 0.f) time = std::fmod(std::max(time, 0.f), length);
    if (time <= keys.front().time) return keys.front();
    if (time >= keys.back().time) return keys.back();
    for (std::size_t i = 1; i < keys.size(); ++i) {
        if (time > keys[i].time) continue;
        const PoseKey& a = keys[i - 1];
        const PoseKey& b = keys[i];
        const float span = b.time - a.time;
        // The fraction of the way from a to b: between keys at 0.1 and 0.3, time 0.15 gives 0.25.
        const float f = span > 0.f ? (time - a.time) / span : 1.f;
        return {time, a.angle + (b.angle - a.angle) * f, a.dx + (b.dx - a.dx) * f, a.dy + (b.dy - a.dy) * f};
    }
    return keys.back();
}

bool AnimationController::Clip::HasPose(const std::string& part) const {
    return std::any_of(poses.begin(), poses.end(), [&](const PoseTrack& t) { return t.part == part; });
}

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
