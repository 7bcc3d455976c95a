/*
 * Holds what one run needs: the data folder, its lock, a local backend, the runtime and the input
 * stream. The constructor settles the folder that the other calls work on, and Record needs the
 * runtime and stream that Start or Adopt sets up.
 */
#include "app/session/Session.h"

#include <stdlib.h>

#include <filesystem>
#include <iostream>
#include <stdexcept>

#include "platform/base/DataDir.h"
#include "platform/core/Content.h"
#include "platform/core/Runtime.h"

namespace game {

namespace fs = std::filesystem;

Session::Session(Folder folder, const std::string& dataDir) {
    if (folder == Folder::Temporary) {
        std::string tmpl = (fs::temp_directory_path() / "tollivar-run-XXXXXX").string();
        // mkdtemp writes the real name over the Xs in this buffer, so tmpl is the path afterwards.
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temp folder");
        _dataDir = tmpl;
        _temporary = true;
    } else if (folder == Folder::Given) {
        _dataDir = dataDir;
    }
}

Session::Session(const std::string& dataDir)
    : Session(dataDir.empty() ? Folder::Temporary : Folder::Given, dataDir) {}

Session::~Session() {
    // The stream refers to the runtime and goes first. The backend is stopped before a temporary
    // folder, where its database may lie, is removed.
    _stream.reset();
    _runtime.reset();
    _backend.Stop();
    _lock.reset();
    if (_temporary) {
        // With an error code remove_all reports a failure without throwing from the destructor.
        std::error_code ec;
        fs::remove_all(_dataDir, ec);
    }
}

void Session::MakeFolder() const {
    std::string reason;
    if (!engine::MakePrivateFolder(_dataDir, reason)) throw std::runtime_error("cannot create " + reason);
}

bool Session::Lock(std::string& reason) {
    // A lock already held is kept.
    if (!_lock) _lock = engine::DataDirLock::Acquire(_dataDir, reason);
    return _lock != nullptr;
}

bool Session::StartBackend(const std::string& binary, std::string& error, const std::string& folder) {
    return _backend.Start(binary, folder.empty() ? _dataDir : folder, error);
}

engine::Runtime& Session::Start(std::shared_ptr<const engine::Content> content, engine::Services services,
                                const RunOptions& options, const StoreWrapper& wrapStore) {
    return Adopt(MakeGameRuntime(std::move(content), std::move(services), options, _dataDir, wrapStore));
}

engine::Runtime& Session::Adopt(std::unique_ptr<engine::Runtime> runtime) {
    _runtime = std::move(runtime);
    _stream = std::make_unique<InputStream>(*_runtime);
    return *_runtime;
}

void Session::Record(std::uint64_t seed) {
    // Takes the store as it is now, so call this before the run changes it.
    _recorder.Begin(seed, _runtime->prefs().All());
    _stream->Record(&_recorder);
}

// Gives an exit code: 1 without the lock, 2 for an unknown scene, else 0.
int ClaimWindowRun(Session& session, const engine::Content& content, const std::string& scene) {
    std::string reason;
    if (!session.Lock(reason)) {
        std::cerr << "tollivar: " << reason << "\n";
        return 1;
    }
    if (!content.FindScene(scene)) {
        std::cerr << "tollivar: no scene " << scene << "\n";
        return 2;
    }
    return 0;
}

}  // namespace game
