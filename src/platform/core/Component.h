#pragma once

#include <string>

#include "platform/base/Routine.h"
#include "platform/core/Value.h"

namespace engine {

class Collider;
class GameObject;
class Runtime;
struct TypeInfo;

// Base of every component. The runtime calls the hooks; content sets the reflected fields.
class Component {
public:
    virtual ~Component() = default;
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    virtual void Awake() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerExit(Collider& /*other*/) {}

    GameObject& gameObject() const { return *_object; }
    Runtime& runtime() const;
    const TypeInfo& type() const { return *_type; }

    template <class T>
    T* GetComponent() const;

    // Starts a waiting routine owned by this component: it runs at once up to its first wait.
    void StartRoutine(Routine routine, const std::string& name = {});
    // Starts one of this type's named routines; false when there is none by that name.
    bool StartRoutine(const std::string& name, const Value& arg = {});
    void StopRoutines(const std::string& name);
    void StopAllRoutines();

    bool started() const { return _started; }

    bool enabled = true;

private:
    friend class Runtime;
    friend class GameObject;
    GameObject* _object = nullptr;
    const TypeInfo* _type = nullptr;
    // Lifecycle flags: written by the runtime's lifecycle steps only.
    bool _awoken = false;
    bool _started = false;
    bool _startQueued = false;
    // Mirrors "object active in the hierarchy and not removed", so that the frame's walk reads
    // only the component itself.
    bool _live = false;
};

}  // namespace engine
