/*
 * Registers the text's fields and offers SetText as an operation by name.
 */
#include "platform/ui/Text.h"

namespace engine {

void Text::Reflect(TypeBuilder<Text>& b) {
    b.Field("text", &Text::text).Field("fontSize", &Text::fontSize).Field("color", &Text::color);
    b.Op("SetText", &Text::SetText);
}

}  // namespace engine
