#include "platform/PhysicsWorld.h"

namespace engine {

void PhysicsWorld::Step() {}
void PhysicsWorld::OnObjectDestroyed(GameObject&) {}

}  // namespace engine
