#pragma once

#include <string>

namespace engine {

// The folder for the player's saved data: $XDG_DATA_HOME/tollivar, else
// $HOME/.local/share/tollivar, else ./tollivar-data.
std::string DefaultDataDir();

}  // namespace engine
