#pragma once

namespace engine {

class GameObject;
class Runtime;

// Trigger volumes, solid geometry and the character mover. Stepped once per frame, before Update,
// to gather enter and leave notifications and then dispatch them.
class PhysicsWorld {
public:
    explicit PhysicsWorld(Runtime& runtime) : _runtime(runtime) {}
    void Step();
    void OnObjectDestroyed(GameObject& object);

private:
    [[maybe_unused]] Runtime& _runtime;
};

}  // namespace engine
