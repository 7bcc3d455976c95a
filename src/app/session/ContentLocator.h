#pragma once

#include <string>

namespace game {

// Where the game's content is: --content DIR, else beside the binary, else the source tree.
std::string LocateContent(const std::string& explicitDir, const std::string& argv0);

}  // namespace game
