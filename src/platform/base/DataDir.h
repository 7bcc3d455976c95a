#pragma once

#include <string>

namespace engine {

// The one rule for the player's data folder: $XDG_DATA_HOME/tollivar when XDG_DATA_HOME is an
// absolute path (a relative one is invalid by the XDG rules and ignored), else
// ~/.local/share/tollivar, ~ being $HOME or, without it, the home folder of the user's account.
// Empty when there is no home folder at all: the caller says so instead of guessing a folder.
std::string DefaultDataDir();
// The same rule on given values (nullptr: not set), for the rule's own tests.
std::string DataDirFor(const char* xdgDataHome, const char* home);
// The local reference backend keeps its files in a folder of its own inside the game's.
std::string DefaultBackendDataDir();

}  // namespace engine
