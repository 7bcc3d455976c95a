#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace engine {

// Raises the named events of a rig's clips ("Hit") to everyone who subscribed.
class AnimationEventRelay : public Component {
public:
    static constexpr const char* TypeName = "AnimationEventRelay";
    static void Reflect(TypeBuilder<AnimationEventRelay>& b);

    using Listener = std::function<void(const std::string&)>;
    // The subscriber identifies the subscription, so it can unsubscribe itself.
    void Subscribe(const Component* subscriber, Listener listener);
    void Unsubscribe(const Component* subscriber);
    void Raise(const std::string& eventName);
    std::size_t subscriberCount() const { return _listeners.size(); }

private:
    struct Entry {
        const Component* subscriber;
        Listener listener;
        bool removed;
    };
    std::vector<Entry> _listeners;
    int _raising = 0;
};

}  // namespace engine
