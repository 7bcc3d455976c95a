#include "platform/base/DataDir.h"

#include <cstdlib>

namespace engine {

std::string DefaultDataDir() {
    // A relative XDG_DATA_HOME is invalid by the XDG rules and ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/tollivar";
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0') return std::string(home) + "/.local/share/tollivar";
    return "./tollivar-data";
}

}  // namespace engine
