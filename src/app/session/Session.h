#pragma once

#include <memory>
#include <string>

#include "app/session/InputStream.h"
#include "app/session/LocalBackend.h"
#include "app/session/Replay.h"
#include "app/session/RuntimeSetup.h"

namespace engine {
class Content;
class DataDirLock;
class Runtime;
struct Services;
}  // namespace engine

namespace game {

// One run of the game, whichever front end opens it: its data folder, the folder's lock, the
// local backend when the run asks for one, the runtime, its input stream and the recorder. Made
// once when the run opens; its end (a return, an error, an exception) takes everything down in
// order: stream, runtime, backend, lock, and last a temporary folder.
class Session {
public:
    enum class Folder {
        None,       // no folder at all: the store lives in memory (a bot's run)
        Given,      // the folder named, kept; made owner-only by Lock or MakeFolder when missing
        Temporary,  // a fresh folder of its own, removed with the session
    };

    // Opens the run. Throws std::runtime_error when a temporary folder cannot be made.
    explicit Session(Folder folder, const std::string& dataDir = {});
    // Given when dataDir is set, else temporary.
    explicit Session(const std::string& dataDir);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const std::string& dataDir() const { return _dataDir; }
    bool temporary() const { return _temporary; }

    // Makes the folder and every missing one above it; throws std::runtime_error ("cannot create
    // FOLDER: why") when a part cannot be made.
    void MakeFolder() const;
    // One copy of the game per folder: a second would race the first for the save file. Makes the
    // folder when missing. False with the lock's reason, which names the folder.
    bool Lock(std::string& reason);
    bool locked() const { return _lock != nullptr; }

    // The local backend with its database in `folder` (empty: the data folder). False with a reason.
    bool StartBackend(const std::string& binary, std::string& error, const std::string& folder = {});
    const LocalBackend& backend() const { return _backend; }

    // The game's runtime on the folder (MakeGameRuntime), or one the front end made itself.
    engine::Runtime& Start(std::shared_ptr<const engine::Content> content, engine::Services services,
                           const RunOptions& options, const StoreWrapper& wrapStore = {});
    engine::Runtime& Adopt(std::unique_ptr<engine::Runtime> runtime);
    bool started() const { return _runtime != nullptr; }
    engine::Runtime& runtime() { return *_runtime; }
    InputStream& stream() { return *_stream; }

    // Records the run from here: the seed and the store as they are now, then everything the
    // stream hands the game, whichever front end drives it.
    void Record(std::uint64_t seed);
    ReplayRecorder& recorder() { return _recorder; }

private:
    std::string _dataDir;
    bool _temporary = false;
    std::unique_ptr<engine::DataDirLock> _lock;
    LocalBackend _backend;
    std::unique_ptr<engine::Runtime> _runtime;
    std::unique_ptr<InputStream> _stream;
    ReplayRecorder _recorder;
};

// A window's run: takes the folder's lock and checks the first scene. 0 when the run may start,
// else the exit code, the reason said on stderr.
int ClaimWindowRun(Session& session, const engine::Content& content, const std::string& scene);

}  // namespace game
