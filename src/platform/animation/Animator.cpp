/*
 * Runs a layered state machine whose parameters are set from outside and whose controller data is
 * looked up by name. Each Advance rebinds if the name changed, then on each layer takes at most
 * one transition through Ready and Enter and moves the clip with Play. Event names gathered by
 * Play are raised only once all layers are done. The layers share one parameter table, so a
 * trigger used up by one layer is gone for those after it.
 */
#include "platform/animation/Animator.h"

#include <algorithm>
#include <cmath>

#include "platform/animation/AnimationEventRelay.h"
#include "platform/animation/internal/AnimationSystem.h"
#include "platform/core/Content.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"

namespace engine {

namespace {

// Summed frame times drift by a few ulps (15 frames of 1/60 s fall a hair short of 0.25 s): a
// mark or an exit time this close counts as reached.
constexpr float kTimeEpsilon = 1e-5f;
// A frame can span many passes of a short looping clip; beyond this the rest is skipped.
constexpr int kMaxPassesPerFrame = 64;

// stateName returns a reference, so the empty answer needs an object that outlives the call.
const std::string kNone;

}  // namespace

void Animator::Reflect(TypeBuilder<Animator>& b) {
    b.Field("controller", &Animator::controller)
        .Field("currentClip", &Animator::currentClip, Access::CodeOwned)
        .Field("currentState", &Animator::currentState, Access::CodeOwned);
    b.Op("SetTrigger", &Animator::SetTrigger)
        .Op("ResetTrigger", &Animator::ResetTrigger)
        .Op("Restart", &Animator::Restart);
}

void Animator::Awake() {
    runtime().System<AnimationSystem>().Register(*this);
    _registered = true;
}

void Animator::OnEnable() {
    Restart();
}

void Animator::OnDestroy() {
    // The flag keeps an animator that never ran Awake from being unregistered.
    if (_registered) runtime().System<AnimationSystem>().Unregister(*this);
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

// Tolerates an unbound controller and a layer out of range, so callers may ask at any time.
const std::string& Animator::stateName(std::size_t layer) const {
    if (!_controller || layer >= _layers.size() || _layers[layer].state < 0) return kNone;
    return _controller->layers[layer].states[static_cast<std::size_t>(_layers[layer].state)].name;
}

float Animator::stateTime(std::size_t layer) const {
    return layer < _layers.size() ? _layers[layer].time : 0.f;
}

// Clearing the parameters first is what separates this from a plain Bind, which keeps values
// already set.
void Animator::Restart() {
    _params.clear();
    Bind();
}

void Animator::Bind() {
    if (controller.empty()) {
        _controller = nullptr;
    } else if (!_controller || _resolvedName != controller) {
        _controller = runtime().content().animations().Find(controller);
        if (!_controller) runtime().log().Write("No animation controller " + controller);
    }
    // Recorded even when the lookup failed, so Advance does not search and log again every frame
    // for the same missing name.
    _resolvedName = controller;
    _layers.clear();
    currentClip.clear();
    currentState.clear();
    if (!_controller) return;
    // Values set before the controller was bound are kept; the rest start at their defaults.
    for (const auto& p : _controller->parameters) {
        // An entry made by any setter blocks the default: after SetBool("Run", false), a "Run"
        // that defaults to true stays false.
        if (_params.count(p.name)) continue;
        Param& v = _params[p.name];
        v.b = p.kind == AnimationController::ParamKind::Bool && p.defaultValue != 0;
        v.i = p.kind == AnimationController::ParamKind::Int ? p.defaultValue : 0;
    }
    _layers.resize(_controller->layers.size());
    for (std::size_t l = 0; l < _layers.size(); ++l) Enter(l, _controller->layers[l].entry);
}

// Resets the clip position and event marks as well as the state, so re-entering the current state
// replays it from the start. Only layer 0 is mirrored in the public currentState and currentClip.
void Animator::Enter(std::size_t layer, int state) {
    _layers[layer] = LayerPlay{state, 0.f, 0.f, 0};
    if (layer != 0) return;
    const auto& st = _controller->layers[0].states[static_cast<std::size_t>(state)];
    currentState = st.name;
    currentClip = _controller->clips[static_cast<std::size_t>(st.clip)].name;
}

// All conditions must hold, and with neither conditions nor an exit time the answer is true.
// Triggers are only looked at here; Advance clears them once the transition is really taken.
bool Animator::Ready(std::size_t layer, const AnimationController::Transition& t) const {
    using Test = AnimationController::Condition::Test;
    if (t.hasExitTime) {
        const LayerPlay& p = _layers[layer];
        const auto& st = _controller->layers[layer].states[static_cast<std::size_t>(p.state)];
        const float length = _controller->clips[static_cast<std::size_t>(st.clip)].length;
        // The exit time is a multiple of the clip length measured against the whole time in the
        // state, not the current pass: 0.9 of a 2 s clip is reached at 1.8 s, and 2.5 at 5 s,
        // during the third pass of a loop.
        if (p.time + kTimeEpsilon < t.exitTime * length) return false;
    }
    for (const auto& c : t.conditions) {
        bool holds = false;
        switch (c.test) {
            case Test::IsTrue:
                holds = GetBool(c.parameter);
                break;
            case Test::IsFalse:
                holds = !GetBool(c.parameter);
                break;
            case Test::Trigger:
                holds = IsTriggerSet(c.parameter);
                break;
            case Test::Equals:
                holds = GetInteger(c.parameter) == c.value;
                break;
            case Test::NotEquals:
                holds = GetInteger(c.parameter) != c.value;
                break;
            case Test::Greater:
                holds = GetInteger(c.parameter) > c.value;
                break;
            case Test::Less:
                holds = GetInteger(c.parameter) < c.value;
                break;
        }
        if (!holds) return false;
    }
    return true;
}

void Animator::Advance(float dt) {
    // Comes before the dt check, so a newly named controller is bound even while time stands
    // still.
    if (controller != _resolvedName) Bind();
    // Written as a negated comparison so that NaN is rejected along with zero and negative steps.
    if (!_controller || !(dt > 0.f) || !std::isfinite(dt)) return;
    // Names are copied and held back because a listener may call Restart, which rebuilds _layers
    // and would upset the loop below.
    std::vector<std::string> raised;
    for (std::size_t l = 0; l < _layers.size(); ++l) {
        const auto& layer = _controller->layers[l];
        const int current = _layers[l].state;
        // Any-state transitions first, then the state's own, each group in content order.
        const AnimationController::Transition* taken = nullptr;
        for (int pass = 0; pass < 2 && !taken; ++pass)
            for (const auto& t : layer.transitions) {
                const bool any = t.from.empty();
                if (any != (pass == 0)) continue;
                // An any-state transition into the current state is skipped unless it allows
                // re-entry; otherwise a condition that stays true would restart the state every
                // frame.
                if (any ? (t.to == current && !t.reenter)
                        : std::find(t.from.begin(), t.from.end(), current) == t.from.end())
                    continue;
                if (!Ready(l, t)) continue;
                taken = &t;
                break;
            }
        if (taken) {
            // Clears every trigger the transition tested, before the next layer is examined, so
            // one SetTrigger cannot fire transitions on two layers.
            for (const auto& c : taken->conditions)
                if (c.test == AnimationController::Condition::Test::Trigger) ResetTrigger(c.parameter);
            Enter(l, taken->to);
        }
        // A state entered just now also receives the full dt, so it does not lose its first frame.
        Play(l, dt, raised);
    }
    if (raised.empty()) return;
    // Raised after every layer has moved, so listeners see the new state.
    if (auto* relay = GetComponent<AnimationEventRelay>())
        for (const auto& e : raised) relay->Raise(e);
}

void Animator::Play(std::size_t layer, float dt, std::vector<std::string>& raised) {
    LayerPlay& p = _layers[layer];
    const auto& st = _controller->layers[layer].states[static_cast<std::size_t>(p.state)];
    const auto& clip = _controller->clips[static_cast<std::size_t>(st.clip)];
    const float length = clip.length;
    p.time += dt;
    float remaining = dt;
    for (int passes = 0;; ++passes) {
        if (clip.loop && p.passTime + remaining >= length && passes < kMaxPassesPerFrame) {
            // The rest of this pass, then the next one from its start.
            for (; p.nextEvent < clip.events.size(); ++p.nextEvent)
                raised.push_back(clip.events[p.nextEvent].name);
            remaining -= length - p.passTime;
            p.passTime = 0.f;
            p.nextEvent = 0;
            continue;
        }
        // The remainder matters for a loop only after the pass limit, where whole passes are
        // dropped without their events. A clip that does not loop stays at its end.
        p.passTime =
            clip.loop ? std::fmod(p.passTime + remaining, length) : std::min(length, p.passTime + remaining);
        // nextEvent moves past each mark raised, so one taken slightly early through the tolerance
        // is not raised again next frame.
        while (p.nextEvent < clip.events.size() && clip.events[p.nextEvent].time <= p.passTime + kTimeEpsilon)
            raised.push_back(clip.events[p.nextEvent++].name);
        return;
    }
}

}  // namespace engine
