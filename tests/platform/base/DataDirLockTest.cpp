/*
 * Checks that a data folder has one holder at a time, using a second attempt in the same process,
 * a forked holder that is killed, and a spawned program that outlives the lock. Releasing the lock
 * object or ending its process must free the folder, and a refusal must name the process holding
 * it. The last test covers the permissions of newly made folders and the message when a folder
 * cannot be made.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/base/DataDir.h"
#include "support/TempDir.h"

extern char** environ;

namespace {

// A failed stat gives 0, which matches none of the modes expected below, so a missing path fails
// the comparison.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 0777;
}

TEST(DataDirLock, ASecondHolderIsRefusedUntilTheFirstLetsGo) {
    tests::TempDir dir;
    std::string reason;
    auto first = engine::DataDirLock::Acquire(dir.path(), reason);
    ASSERT_NE(first, nullptr) << reason;
    EXPECT_EQ(engine::DataDirLock::Acquire(dir.path(), reason), nullptr);
    EXPECT_EQ(reason, "the data folder " + dir.path() + " is in use by another copy of the game (process " +
                          std::to_string(::getpid()) + ")");
    first.reset();
    EXPECT_NE(engine::DataDirLock::Acquire(dir.path(), reason), nullptr) << reason;
}

TEST(DataDirLock, GoesWithItsProcessAndIsNotPassedToProgramsItStarts) {
    tests::TempDir dir;
    // The child sends one byte after its attempt to lock, so the parent does not try the folder
    // before the child has it.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        std::string reason;
        auto lock = engine::DataDirLock::Acquire(dir.path(), reason);
        const char ok = lock ? 1 : 0;
        // Leaving by _exit keeps the child from running the parent's test cleanup, such as
        // removing the shared temporary folder.
        if (::write(ready[1], &ok, 1) != 1) ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    // With the parent's write end closed, a child that dies early makes the read return 0 instead
    // of blocking forever.
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(ok, 1);
    std::string reason;
    EXPECT_EQ(engine::DataDirLock::Acquire(dir.path(), reason), nullptr);
    EXPECT_NE(reason.find("(process " + std::to_string(holder) + ")"), std::string::npos) << reason;
    ::kill(holder, SIGKILL);  // a crash leaves no stale lock behind
    // Waiting makes sure the killed process is gone, and its descriptors closed, before the folder
    // is tried again.
    ASSERT_EQ(::waitpid(holder, nullptr, 0), holder);

    auto lock = engine::DataDirLock::Acquire(dir.path(), reason);
    ASSERT_NE(lock, nullptr) << reason;
    // A program started while the lock is held (the local backend) must not keep it.
    pid_t child = 0;
    const char* argv[] = {"/bin/sleep", "5", nullptr};
    // The program sleeps well past the reset below, so a lock descriptor it had inherited would
    // still hold the folder.
    ASSERT_EQ(::posix_spawn(&child, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    lock.reset();
    EXPECT_NE(engine::DataDirLock::Acquire(dir.path(), reason), nullptr) << reason;
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

TEST(DataDirLock, MakesMissingFoldersOwnerOnlyAndSaysWhyWhenItCannot) {
    tests::TempDir dir;
    const std::string kept = dir.File("kept");
    ASSERT_EQ(::mkdir(kept.c_str(), 0755), 0);
    // The mode given to mkdir is narrowed by the umask; chmod sets exactly 0755.
    ASSERT_EQ(::chmod(kept.c_str(), 0755), 0);
    // With a umask of 0, the 0700 and 0600 checked below must come from Acquire itself. The mask
    // belongs to the whole process, so it is put back right after the call.
    const mode_t umask = ::umask(0);
    std::string reason;
    auto lock = engine::DataDirLock::Acquire(kept + "/a/b/", reason);
    ::umask(umask);
    ASSERT_NE(lock, nullptr) << reason;
    EXPECT_EQ(ModeOf(kept), 0755u);  // the player's own folder is left as it is
    EXPECT_EQ(ModeOf(kept + "/a"), 0700u);
    EXPECT_EQ(ModeOf(kept + "/a/b"), 0700u);
    EXPECT_EQ(ModeOf(kept + "/a/b/" + engine::DataDirLock::kFileName), 0600u);

    // A plain file stands where a parent folder is needed, and the message names that file as the
    // obstacle as well as the folder asked for.
    std::ofstream(dir.File("file")) << "x";
    EXPECT_EQ(engine::DataDirLock::Acquire(dir.File("file/data"), reason), nullptr);
    EXPECT_EQ(reason, "cannot create the data folder " + dir.File("file/data") + ": " + dir.File("file") +
                          ": Not a directory");
}

}  // namespace
