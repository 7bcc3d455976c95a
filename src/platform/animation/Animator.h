#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/resources/AnimationController.h"

namespace engine {

// An animation state machine: bool, trigger and int parameters set by game code, states that each
// play one clip, and transitions on the parameters or at the end of a clip. The controller comes
// from content by name; without one the animator only keeps parameters. Activating the object
// (again) restarts it: entry states, parameters back to their defaults.
class Animator : public Component {
public:
    static constexpr const char* TypeName = "Animator";
    static void Reflect(TypeBuilder<Animator>& b);

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

    void SetBool(const std::string& name, bool value) { _params[name].b = value; }
    bool GetBool(const std::string& name) const;
    // A trigger stays set until a transition that tests it fires, or it is reset.
    void SetTrigger(const std::string& name) { _params[name].trigger = true; }
    void ResetTrigger(const std::string& name) { _params[name].trigger = false; }
    bool IsTriggerSet(const std::string& name) const;
    // Reads and clears a trigger, as a transition consumes it.
    bool ConsumeTrigger(const std::string& name);
    void SetInteger(const std::string& name, int value) { _params[name].i = value; }
    int GetInteger(const std::string& name) const;

    // Advances the state machine by dt game seconds (the animation step of the frame): first the
    // first transition that holds on each layer (any-state ones before the state's own), then dt
    // of the clip, raising through the object's AnimationEventRelay every event mark it passes.
    // Nothing moves at dt 0.
    virtual void Advance(float dt);
    // Back to the entry states with default parameters, as activation does. A controller named
    // in code later is bound at the next Advance, keeping the parameters set so far.
    void Restart();

    const AnimationController* controllerData() const { return _controller; }
    // State on a layer (0 is the base layer); empty when there is none.
    const std::string& stateName(std::size_t layer = 0) const;
    float stateTime(std::size_t layer = 0) const;  // seconds since the state began

    std::string controller;    // the state machine in content
    std::string currentClip;   // the clip playing on the base layer
    std::string currentState;  // the state of the base layer

private:
    struct Param {
        bool b = false;
        bool trigger = false;
        int i = 0;
    };
    // A handful of parameters per machine: a flat list searched in order beats a tree here.
    class ParamTable {
    public:
        using Entry = std::pair<std::string, Param>;
        std::vector<Entry>::iterator find(const std::string& name) {
            return std::find_if(_entries.begin(), _entries.end(),
                                [&](const Entry& e) { return e.first == name; });
        }
        std::vector<Entry>::const_iterator find(const std::string& name) const {
            return std::find_if(_entries.begin(), _entries.end(),
                                [&](const Entry& e) { return e.first == name; });
        }
        std::vector<Entry>::const_iterator end() const { return _entries.end(); }
        std::vector<Entry>::iterator end() { return _entries.end(); }
        std::size_t count(const std::string& name) const { return find(name) == end() ? 0 : 1; }
        Param& operator[](const std::string& name) {
            auto it = find(name);
            if (it != _entries.end()) return it->second;
            _entries.emplace_back(name, Param{});
            return _entries.back().second;
        }
        void clear() { _entries.clear(); }

    private:
        std::vector<Entry> _entries;
    };

    struct LayerPlay {
        int state = -1;
        float time = 0.f;           // seconds since the state began
        float passTime = 0.f;       // seconds into the current pass of the clip
        std::size_t nextEvent = 0;  // first event mark of this pass not raised yet
    };

    void Bind();
    bool Ready(std::size_t layer, const AnimationController::Transition& t) const;
    void Enter(std::size_t layer, int state);
    void Play(std::size_t layer, float dt, std::vector<std::string>& raised);

    ParamTable _params;
    const AnimationController* _controller = nullptr;
    std::string _resolvedName;
    std::vector<LayerPlay> _layers;
    bool _registered = false;
};

}  // namespace engine
