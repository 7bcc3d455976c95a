#pragma once

#include <map>
#include <string>

#include "platform/Component.h"
#include "platform/Reflection.h"

namespace engine {

// An animation state machine's parameters: bools, triggers and ints, set by game code and read
// by the state machine's transitions.
class Animator : public Component {
public:
    static constexpr const char* TypeName = "Animator";
    static void Reflect(TypeBuilder<Animator>& b);

    void Awake() override;
    void OnDestroy() override;

    void SetBool(const std::string& name, bool value) { _params[name].b = value; }
    bool GetBool(const std::string& name) const;
    void SetTrigger(const std::string& name) { _params[name].trigger = true; }
    void ResetTrigger(const std::string& name) { _params[name].trigger = false; }
    bool IsTriggerSet(const std::string& name) const;
    // Reads and clears a trigger, as a transition consumes it.
    bool ConsumeTrigger(const std::string& name);
    void SetInteger(const std::string& name, int value) { _params[name].i = value; }
    int GetInteger(const std::string& name) const;

    // Advances the state machine by dt game seconds (the animation step of the frame).
    virtual void Advance(float dt);

    std::string controller;   // the state machine in content
    std::string currentClip;  // the clip playing on the base layer

private:
    struct Param {
        bool b = false;
        bool trigger = false;
        int i = 0;
    };
    std::map<std::string, Param> _params;
    bool _registered = false;
};

}  // namespace engine
