/*
 * Enters Camera and SpriteRenderer in the caller's registry, to which it keeps no reference.
 */
#include "platform/render/RenderTypes.h"

#include "platform/core/Reflection.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"

namespace engine {

void RegisterRenderTypes(TypeRegistry& r) {
    r.Register<Camera>();
    r.Register<SpriteRenderer>();
}

}  // namespace engine
