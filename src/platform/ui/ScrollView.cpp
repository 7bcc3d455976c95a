/*
 * Scrolls by moving the content's rect: both directions go through ScrollBy, which keeps the
 * position within range and writes it as the content's vertical offset.
 */
#include "platform/ui/ScrollView.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/ui/RectTransform.h"

namespace engine {

void ScrollView::Reflect(TypeBuilder<ScrollView>& b) {
    b.Field("content", &ScrollView::content)
        .Field("step", &ScrollView::step)
        .Field("position", &ScrollView::position, Access::CodeOwned);
    b.Op("ScrollUp", &ScrollView::ScrollUp).Op("ScrollDown", &ScrollView::ScrollDown);
}

void ScrollView::ScrollUp() {
    ScrollBy(-step);
}

void ScrollView::ScrollDown() {
    ScrollBy(step);
}

void ScrollView::ScrollBy(float pixels) {
    const auto* view = gameObject().GetComponent<RectTransform>();
    auto* rect = content ? content->GetComponent<RectTransform>() : nullptr;
    if (!view || !rect) return;
    // Content 500 high in a view of 300 can scroll 200, so steps of 80 stop at 80, 160 and 200.
    // Shorter content gives 0 and stays put.
    const float bottom = std::max(0.f, rect->size.y - view->size.y);
    position = std::clamp(position + pixels, 0.f, bottom);
    // Y points up, so a larger offset lifts the content and reveals what is lower down.
    rect->offset.y = position;
}

}  // namespace engine
