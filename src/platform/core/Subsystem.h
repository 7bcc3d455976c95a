#pragma once

#include <memory>

namespace engine {

class GameObject;
class Runtime;

// An engine subsystem above core that the frame drives (trigger physics, animation). Core only
// knows this interface: the layer that registers the engine's types adds a factory to the type
// registry, and every runtime makes its own instances from it, in the order they were added.
class Subsystem {
public:
    virtual ~Subsystem() = default;
    // Frame step 2: trigger enter and leave notifications.
    virtual void StepTriggers() {}
    // Frame step 5: state machines advance and raise their events.
    virtual void StepAnimation(float /*deltaTime*/) {}
    // An object is being removed, after its OnDestroy hooks and while it can still be read.
    virtual void OnObjectDestroyed(GameObject& /*object*/) {}
};

using SubsystemFactory = std::unique_ptr<Subsystem> (*)(Runtime& runtime);

}  // namespace engine
