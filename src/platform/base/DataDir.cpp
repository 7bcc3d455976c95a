#include "platform/base/DataDir.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace engine {

std::string DataDirFor(const char* xdgDataHome, const char* home) {
    if (xdgDataHome && xdgDataHome[0] == '/') return std::string(xdgDataHome) + "/tollivar";
    if (home && home[0] != '\0') return std::string(home) + "/.local/share/tollivar";
    return {};
}

std::string DefaultDataDir() {
    const char* home = std::getenv("HOME");
    std::string account;
    if (!home || home[0] == '\0') {
        passwd entry{};
        passwd* found = nullptr;
        std::vector<char> buffer(16384);
        if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
            account = found->pw_dir;
        home = account.c_str();
    }
    return DataDirFor(std::getenv("XDG_DATA_HOME"), home);
}

std::string DefaultBackendDataDir() {
    const std::string game = DefaultDataDir();
    return game.empty() ? game : game + "/backend";
}

}  // namespace engine
