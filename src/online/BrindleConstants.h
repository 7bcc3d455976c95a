#pragma once

#include <string>

namespace game {

class BrindleConstants {
public:
    // Every backend path is built from it: base URL + "/Apps/" + GAME_NAME + ...
    static inline const std::string GAME_NAME{"Tollivar"};
};

}  // namespace game
