#include "platform/animation/AnimationEventRelay.h"

#include <algorithm>

#include "platform/core/Runtime.h"

namespace engine {

void AnimationEventRelay::Reflect(TypeBuilder<AnimationEventRelay>& b) {
    b.Op("Raise", &AnimationEventRelay::Raise);
}

void AnimationEventRelay::Subscribe(const Component* subscriber, Listener listener) {
    _listeners.push_back({subscriber, std::move(listener), false});
}

void AnimationEventRelay::Unsubscribe(const Component* subscriber) {
    for (auto& e : _listeners)
        if (e.subscriber == subscriber) e.removed = true;
    if (_raising == 0) std::erase_if(_listeners, [](const Entry& e) { return e.removed; });
}

void AnimationEventRelay::Raise(const std::string& eventName) {
    // Listeners may subscribe or unsubscribe while hearing the event: index walk over the count
    // at the start, removal deferred to the end.
    ++_raising;
    const std::size_t count = _listeners.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (_listeners[i].removed) continue;
        Listener l = _listeners[i].listener;
        runtime().Guard([&] { l(eventName); });
    }
    if (--_raising == 0) std::erase_if(_listeners, [](const Entry& e) { return e.removed; });
}

}  // namespace engine
