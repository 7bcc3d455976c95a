/*
 * Picks the content directory: an explicit one is returned unchecked, otherwise the first
 * candidate holding a "scenes" folder wins.
 */
#include "app/session/ContentLocator.h"

#include <filesystem>
#include <system_error>

namespace game {

namespace fs = std::filesystem;

std::string LocateContent(const std::string& explicitDir, const std::string& argv0) {
    if (!explicitDir.empty()) return explicitDir;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // Where the link cannot be read, the program's path is derived from argv0 instead.
    if (ec) exe = fs::absolute(argv0, ec);
    for (const fs::path& candidate :
         {exe.parent_path() / "content", exe.parent_path().parent_path() / "content",
          fs::path(TOLLIVAR_SOURCE_CONTENT), fs::current_path(ec) / "content"}) {
        if (fs::is_directory(candidate / "scenes", ec)) return candidate.string();
    }
    return TOLLIVAR_SOURCE_CONTENT;
}

}  // namespace game
