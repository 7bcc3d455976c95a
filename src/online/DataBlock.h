#pragma once

#include <string>

namespace game {

// The payload of every backend request. A value an operation does not need stays empty.
class DataBlock {
public:
    std::string val1;
    std::string val2;
    std::string val3;

    // {"val1":"...","val2":"...","val3":"..."}: compact, in member order, standard JSON escaping.
    // Bytes that are not valid UTF-8 become U+FFFD rather than failing the request.
    std::string ToJson() const;
};

}  // namespace game
