#pragma once

#include <stdexcept>
#include <string>

namespace engine {

// Ends the user action (hook, button binding or routine step) that raised it. The runtime's
// dispatch catches it, logs the message and runs on; nothing after the throw in that action runs.
class ActionError : public std::runtime_error {
public:
    explicit ActionError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace engine
