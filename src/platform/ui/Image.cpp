/*
 * Registers the image's fields for reflection; the sprite is marked as a sprite reference, not
 * plain text.
 */
#include "platform/ui/Image.h"

namespace engine {

void Image::Reflect(TypeBuilder<Image>& b) {
    b.Field("color", &Image::color)
        .Field("fillAmount", &Image::fillAmount)
        .Field("radialFill", &Image::radialFill)
        .Field("radialHole", &Image::radialHole)
        .Field("sprite", &Image::sprite, FieldKind::Sprite)
        .Field("raycastTarget", &Image::raycastTarget);
}

}  // namespace engine
