/*
 * Registers the component's four fields by name with the type builder; sprite alone is given an
 * explicit field kind.
 */
#include "platform/render/SpriteRenderer.h"

namespace engine {

void SpriteRenderer::Reflect(TypeBuilder<SpriteRenderer>& b) {
    b.Field("sprite", &SpriteRenderer::sprite, FieldKind::Sprite)
        .Field("order", &SpriteRenderer::order)
        .Field("parallax", &SpriteRenderer::parallax)
        .Field("color", &SpriteRenderer::color);
}

}  // namespace engine
