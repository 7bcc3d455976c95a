#pragma once

#include <memory>

namespace engine {
class TypeRegistry;
}

namespace game {

// Every component type of the engine and of the game, registered once per process start.
std::shared_ptr<engine::TypeRegistry> MakeTypeRegistry();

}  // namespace game
