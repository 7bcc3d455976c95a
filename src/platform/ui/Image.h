#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace engine {

// A UI image: a sprite tinted by a colour, drawn filled up to fillAmount (bars). A radial fill
// instead draws a ring in the rect, filled clockwise from the top (a cooldown), its hole the
// share radialHole of its radius (0: a disc). While enabled it catches taps on its rect
// (raycastTarget), so it covers the buttons drawn below it.
class Image : public Component {
public:
    static constexpr const char* TypeName = "Image";
    static void Reflect(TypeBuilder<Image>& b);

    Color color{1.f, 1.f, 1.f, 1.f};
    float fillAmount = 1.f;
    bool radialFill = false;
    float radialHole = 0.f;
    std::string sprite;
    bool raycastTarget = true;
};

}  // namespace engine
