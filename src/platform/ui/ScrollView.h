#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflection.h"

namespace engine {

// A window onto content taller than itself: its children are drawn only inside its rect, and
// ScrollUp and ScrollDown (for buttons, keys and the mouse wheel) move `content`, a child rect
// whose top is at the view's top, by `step` pixels, from its top down to its bottom.
class ScrollView : public Component {
public:
    static constexpr const char* TypeName = "ScrollView";
    static void Reflect(TypeBuilder<ScrollView>& b);

    void ScrollUp();
    void ScrollDown();

    ObjectRef content;
    float step = 80.f;
    float position = 0.f;  // pixels scrolled down from the top

private:
    void ScrollBy(float pixels);
};

}  // namespace engine
