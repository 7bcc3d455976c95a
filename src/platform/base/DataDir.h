#pragma once

#include <memory>
#include <string>
#include <utility>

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

// Creates the folder and every missing one above it, owner-only whatever the umask; folders that
// exist already are left as they are. False with the reason when a part cannot be made.
bool MakePrivateFolder(const std::string& path, std::string& reason);

// An exclusive lock on a data folder, held while the object lives, so that a second copy of the
// game on the same folder is refused instead of racing the first for the save file. The lock is
// on the file "tollivar.lock" in the folder; it goes with the process, so a crash never leaves a
// stale lock behind.
class DataDirLock {
public:
    static constexpr const char* kFileName = "tollivar.lock";

    // Creates the folder (owner-only) when missing and takes the lock. Null when the folder cannot
    // be made or another process holds it; reason says which, naming the folder.
    static std::unique_ptr<DataDirLock> Acquire(const std::string& dir, std::string& reason);

    ~DataDirLock();
    DataDirLock(const DataDirLock&) = delete;
    DataDirLock& operator=(const DataDirLock&) = delete;

    const std::string& dir() const { return _dir; }

private:
    DataDirLock(std::string dir, int fd) : _dir(std::move(dir)), _fd(fd) {}

    std::string _dir;
    int _fd;
};

}  // namespace engine
