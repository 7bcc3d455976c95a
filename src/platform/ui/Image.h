#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace engine {

// A UI image: a sprite tinted by a colour, drawn filled up to fillAmount (bars). While enabled it
// catches taps on its rect (raycastTarget), so it covers the buttons drawn below it.
class Image : public Component {
public:
    static constexpr const char* TypeName = "Image";
    static void Reflect(TypeBuilder<Image>& b);

    Color color{1.f, 1.f, 1.f, 1.f};
    float fillAmount = 1.f;
    std::string sprite;
    bool raycastTarget = true;
};

}  // namespace engine
