#pragma once

#include <string>
#include <vector>

namespace engine {

// An animation state machine as content describes it (content/animations/NAME.json): clips with
// lengths and event marks, parameters with their defaults, and layers of states and transitions.
// Read-only once loaded; every Animator naming it runs its own copy of the state.
class AnimationController {
public:
    struct Event {
        std::string name;
        float time = 0.f;  // seconds into the clip
    };
    // Where a body part of the figure is at one moment of a clip: turned by `angle` degrees
    // (counter-clockwise, facing right) and moved by (dx, dy) world units. "Root" moves the
    // whole figure.
    struct PoseKey {
        float time = 0.f;
        float angle = 0.f;
        float dx = 0.f;
        float dy = 0.f;
    };
    struct PoseTrack {
        std::string part;
        std::vector<PoseKey> keys;  // sorted by time
    };
    struct Clip {
        std::string name;
        float length = 1.f;  // seconds, above 0
        bool loop = false;
        std::vector<Event> events;  // sorted by time
        std::vector<PoseTrack> poses;
        // The part's pose `time` seconds into the clip, between its keys (the rest pose when
        // the clip does not move that part). A looping clip wraps around.
        PoseKey PoseOf(const std::string& part, float time) const;
        bool HasPose(const std::string& part) const;
    };
    enum class ParamKind { Bool, Trigger, Int };
    struct Parameter {
        std::string name;
        ParamKind kind = ParamKind::Bool;
        int defaultValue = 0;  // bools: 0 or 1; triggers start unset
    };
    struct Condition {
        enum class Test { IsTrue, IsFalse, Trigger, Equals, NotEquals, Greater, Less };
        std::string parameter;
        Test test = Test::IsTrue;
        int value = 0;
    };
    struct Transition {
        std::vector<int> from;  // state indices; empty: from any state
        int to = 0;
        std::vector<Condition> conditions;  // all must hold
        bool hasExitTime = false;
        float exitTime = 1.f;  // in clip lengths since the state began
        bool reenter = false;  // an any-state transition may restart its own target
    };
    struct State {
        std::string name;
        int clip = 0;
    };
    struct Layer {
        std::string name;
        int entry = 0;
        std::vector<State> states;
        // In content order, which is the order they are tried; any-state ones are tried first.
        std::vector<Transition> transitions;
    };

    std::string name;
    std::vector<Clip> clips;
    std::vector<Parameter> parameters;
    std::vector<Layer> layers;  // layer 0 is the base layer

    const Clip* FindClip(const std::string& clipName) const;
    const Parameter* FindParameter(const std::string& paramName) const;
};

}  // namespace engine
