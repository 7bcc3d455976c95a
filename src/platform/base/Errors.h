#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace engine {

// Ends the user action (hook, button binding or routine step) that raised it. The runtime's
// dispatch catches it, logs the message and runs on; nothing after the throw in that action runs.
class ActionError : public std::runtime_error {
public:
    explicit ActionError(const std::string& what) : std::runtime_error(what) {}
};

// The log line for an error that ended a user action, whatever was thrown.
inline std::string ExceptionLine(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return std::string("Exception: ") + e.what();
    } catch (...) {
        return "Exception: unknown error";
    }
}

}  // namespace engine
