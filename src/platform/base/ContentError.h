#pragma once

#include <string>

namespace engine {

// One content problem: where it is and what is wrong. Every content reader (templates, scenes,
// animation controllers) reports in this form, so it sits below all of them.
struct ContentError {
    std::string file;
    std::string path;   // object path inside the file
    std::string field;  // "Component.field", or empty
    std::string message;
    std::string ToString() const;
};

}  // namespace engine
