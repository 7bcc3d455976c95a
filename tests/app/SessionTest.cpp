/*
 * Drives a Session through opening, locking, running and closing, and checks what is left on disk
 * and what the recorder took down. The tests that open a data folder call Lock first and Start
 * after it, then play through the session's stream. Sessions sit in inner blocks where their
 * destructor is under test, so the path is copied out and the folder looked at once the session is
 * gone. Temporary folders must vanish, while a folder given by path must stay. The last test needs
 * no folder and follows stream calls into the replay.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "app/session/Session.h"
#include "platform/base/DataDir.h"
#include "platform/core/Runtime.h"
#include "support/TempDir.h"
#include "support/TestRuntime.h"

namespace game {
namespace {

namespace fs = std::filesystem;

// A temporary folder with the run's files in it: locked, its save store open, a frame played.
std::string OpenTemporaryRun(Session& session) {
    std::string reason;
    EXPECT_TRUE(session.Lock(reason)) << reason;
    session.Start(testing_support::GameContent(), engine::Services{}, RunOptions{});
    session.stream().LoadEmptyScene();
    session.stream().Step(1.f / 60.f);
    EXPECT_TRUE(fs::exists(fs::path(session.dataDir()) / "save.db"));
    return session.dataDir();
}

TEST(Session, TemporaryFolderGoesOnEveryWayOut) {
    std::string normal;
    {
        Session session(Session::Folder::Temporary);
        EXPECT_TRUE(session.temporary());
        normal = OpenTemporaryRun(session);
    }
    // An empty path does not exist either, so without this check the next line would pass even if
    // no folder had ever been opened.
    EXPECT_FALSE(normal.empty());
    EXPECT_FALSE(fs::exists(normal));

    std::string thrown;
    // The throw unwinds the block, which destroys the session before the macro catches the
    // exception. The path is assigned before the throw, so it survives for the checks below.
    EXPECT_THROW(
        {
            Session session("");
            thrown = OpenTemporaryRun(session);
            throw std::runtime_error("the run failed");
        },
        std::runtime_error);
    EXPECT_FALSE(thrown.empty());
    EXPECT_FALSE(fs::exists(thrown));

    // An open that fails half way: the backend cannot start.
    std::string failed;
    {
        Session session(Session::Folder::Temporary);
        failed = session.dataDir();
        // The folder is there from construction, before any Lock. If it were missing here, its
        // absence at the end would prove nothing.
        ASSERT_TRUE(fs::is_directory(failed));
        std::string error;
        EXPECT_FALSE(session.StartBackend(failed + "/no-such-backend", error));
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(session.backend().running());
    }
    EXPECT_FALSE(fs::exists(failed));
}

TEST(Session, GivenFolderIsMadeOnLockAndKept) {
    tests::TempDir dir;
    const std::string data = dir.File("saves/tollivar");
    {
        Session session(data);
        EXPECT_FALSE(session.temporary());
        EXPECT_FALSE(fs::exists(data));  // nothing happens to the player's folder before the run opens
        std::string reason;
        ASSERT_TRUE(session.Lock(reason)) << reason;
        engine::Runtime& rt = session.Start(testing_support::GameContent(), engine::Services{}, RunOptions{});
        EXPECT_EQ(rt.Setting("dataDir"), data);
        rt.prefs().SetInt("Money", 7);
        // An empty string is the success answer; a failure to close the store would show its text
        // here.
        EXPECT_EQ(CloseGameStore(rt), "");
    }
    EXPECT_TRUE(fs::exists(fs::path(data) / "save.db"));

    // A folder that cannot be made says which part failed.
    Session blocked(dir.File("saves/tollivar/save.db/inner"));
    // The run above left save.db as a file, so no folder can be made beneath it.
    EXPECT_THROW(blocked.MakeFolder(), std::runtime_error);
}

TEST(Session, HeldFolderIsRefusedWithTheLocksMessage) {
    tests::TempDir dir;
    std::string reason;
    // The lock is held by this same process until the test ends, which is why the expected message
    // carries our own process id.
    const auto held = engine::DataDirLock::Acquire(dir.path(), reason);
    ASSERT_NE(held, nullptr) << reason;
    const std::string inUse = "the data folder " + dir.path() +
                              " is in use by another copy of the game (process " +
                              std::to_string(::getpid()) + ")";

    Session session(dir.path());
    EXPECT_FALSE(session.Lock(reason));
    EXPECT_EQ(reason, inUse);
    EXPECT_FALSE(session.locked());
    // A window's run on it ends with the lock's exit code before any scene is looked at.
    Session window(dir.path());
    // Capturing has to begin before the call, since the refusal is printed while ClaimWindowRun
    // runs.
    testing::internal::CaptureStderr();
    EXPECT_EQ(ClaimWindowRun(window, *testing_support::GameContent(), "NoSuchScene"), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "tollivar: " + inUse + "\n");
    EXPECT_TRUE(fs::is_directory(dir.path()));
}

TEST(Session, RecordingSeesWhatTheStreamHandsTheGame) {
    Session session(Session::Folder::None);
    EXPECT_TRUE(session.dataDir().empty());
    engine::Runtime& rt = session.Adopt(
        std::make_unique<engine::Runtime>(testing_support::GameContent(), engine::Services{}, 9));
    // Set before Record, so the value belongs to the store the replay starts from and is not one
    // of its steps.
    rt.prefs().SetInt("Money", 3);
    session.Record(9);
    session.stream().LoadEmptyScene();
    session.stream().Apply({InputEvent::Kind::KeyDown, "Jump", {}});
    session.stream().Step(0.02f);
    session.stream().Step(0.02f);

    const Replay& replay = session.recorder().replay();
    EXPECT_EQ(replay.seed, 9u);
    ASSERT_EQ(replay.store.size(), 1u);
    EXPECT_EQ(replay.store[0].key, "Money");
    ASSERT_EQ(replay.steps.size(), 3u);
    EXPECT_EQ(replay.steps[0].kind, ReplayStep::Kind::Scene);
    EXPECT_EQ(replay.steps[1].kind, ReplayStep::Kind::Input);
    EXPECT_EQ(replay.steps[1].input.target, "Jump");
    // The two Steps of 0.02 share one Frames entry with count 2, so four stream calls give three
    // replay steps.
    EXPECT_EQ(replay.steps[2].kind, ReplayStep::Kind::Frames);
    EXPECT_EQ(replay.steps[2].count, 2);
}

}  // namespace
}  // namespace game
