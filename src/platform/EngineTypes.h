#pragma once

namespace engine {

class TypeRegistry;

// Registers the engine's own component types (UI widgets, audio, animation, rig).
void RegisterEngineTypes(TypeRegistry& registry);

}  // namespace engine
