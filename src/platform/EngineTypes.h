#pragma once

namespace engine {

class TypeRegistry;

// Registers the engine's own component types (UI widgets, audio, animation, rig) and the
// subsystems they run on (trigger physics, animation).
void RegisterEngineTypes(TypeRegistry& registry);

}  // namespace engine
