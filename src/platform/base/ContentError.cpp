/*
 * Joins a content problem into one line, such as "a.json: (root): Door.speed: missing".
 */
#include "platform/base/ContentError.h"

namespace engine {

std::string ContentError::ToString() const {
    std::string out = file;
    out += ": " + (path.empty() ? std::string("(root)") : path);
    if (!field.empty()) out += ": " + field;
    return out + ": " + message;
}

}  // namespace engine
