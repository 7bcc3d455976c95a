/*
 * Works out where the player's data lives, creates that folder and keeps a second process off it.
 * The folder rule is a pure function of two strings, and DefaultDataDir feeds it from the
 * environment or the account database. DataDirLock::Acquire makes the folder before it opens the
 * lock file inside, and the lock then lasts as long as the returned object keeps its descriptor
 * open.
 */
#include "platform/base/DataDir.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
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
        // The entry's strings point into buffer, which dies with this block, so the home folder is
        // copied into account, which outlives the call that uses it.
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

namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kLockMode = 0600;

}  // namespace

bool MakePrivateFolder(const std::string& path, std::string& reason) {
    std::filesystem::path current;
    for (const auto& part : std::filesystem::path(path)) {
        current /= part;
        if (part.empty()) continue;                    // the empty name after a trailing slash
        if (current == current.root_path()) continue;  // "/" is there (and some systems refuse it)
        // The umask can only take bits away from mkdir's mode, so a folder made here gets a chmod
        // to the exact mode; folders that were there already never reach it.
        if (::mkdir(current.c_str(), kFolderMode) == 0) {
            ::chmod(current.c_str(), kFolderMode);
            continue;
        }
        int err = errno;
        struct stat st;
        // stat follows links, so a link to a folder counts as a folder. Anything else under that
        // name is reported as "not a directory", which says more than "file exists".
        if (err == EEXIST && ::stat(current.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        reason = current.string() + ": " + std::strerror(err == EEXIST ? ENOTDIR : err);
        return false;
    }
    return true;
}

std::unique_ptr<DataDirLock> DataDirLock::Acquire(const std::string& dir, std::string& reason) {
    std::string why;
    if (!MakePrivateFolder(dir, why)) {
        reason = "cannot create the data folder " + dir + ": " + why;
        return nullptr;
    }
    const std::string file = (std::filesystem::path(dir) / kFileName).string();
    // Close-on-exec: a backend the game starts must not keep the folder locked after the game ends.
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kLockMode);
    if (fd < 0) {
        reason = "cannot lock the data folder " + dir + ": " + file + ": " + std::strerror(errno);
        return nullptr;
    }
    // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting for the other
    // process to end.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        if (err == EWOULDBLOCK) {
            char holder[32] = {};
            // One byte less than the zeroed buffer is read, so the text stays terminated for
            // strtol. An empty or unreadable note gives 0, and the message then names no process.
            const ssize_t n = ::pread(fd, holder, sizeof holder - 1, 0);
            const long pid = n > 0 ? std::strtol(holder, nullptr, 10) : 0;
            reason = "the data folder " + dir + " is in use by another copy of the game" +
                     (pid > 0 ? " (process " + std::to_string(pid) + ")" : std::string());
        } else {
            reason = "cannot lock the data folder " + dir + ": " + std::strerror(err);
        }
        ::close(fd);
        return nullptr;
    }
    // Who holds it, for the message a refused copy shows; the lock itself does not depend on it.
    const std::string pid = std::to_string(::getpid()) + "\n";
    const bool noted = ::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid.data(), pid.size(), 0) > 0;
    static_cast<void>(noted);
    return std::unique_ptr<DataDirLock>(new DataDirLock(dir, fd));
}

// Closing the descriptor gives up the lock. The file itself stays: if it were removed, one process
// could hold the old file while another locked a new one of the same name.
DataDirLock::~DataDirLock() {
    ::close(_fd);
}

}  // namespace engine
