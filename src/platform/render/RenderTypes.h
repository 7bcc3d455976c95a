#pragma once

namespace engine {

class TypeRegistry;

// Registers the component types the front end draws the world from: the camera and the sprite
// renderer. Headless runs register them too, so the content loads the same everywhere.
void RegisterRenderTypes(TypeRegistry& registry);

}  // namespace engine
