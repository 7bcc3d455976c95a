#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/script/ScenarioRunner.h"

namespace engine {
class Content;
class DataDirLock;
class Runtime;
class SaveStore;
struct Services;
}  // namespace engine

namespace game {

// A runtime of the game on its data folder: the given services, the save store of that folder
// (SQLite), an HTTP client and download clients on libcurl where none are given, and the run's
// settings (data folder, backend URL, ad game id). The caller holds the folder's lock. wrapStore,
// when given, puts a store of its own around the file's (the browser build keeps it in IndexedDB).
using StoreWrapper = std::function<std::unique_ptr<engine::SaveStore>(std::unique_ptr<engine::SaveStore>)>;
std::unique_ptr<engine::Runtime> MakeGameRuntime(std::shared_ptr<const engine::Content> content,
                                                 engine::Services services, const RunOptions& options,
                                                 const std::string& dataDir,
                                                 const StoreWrapper& wrapStore = {});

// A window's run on its data folder: takes the folder's lock and checks the first scene. 0 when the
// run may start, else the exit code, the reason said on stderr.
int ClaimWindowRun(const std::string& dataDir, const engine::Content& content, const std::string& scene,
                   std::unique_ptr<engine::DataDirLock>& lock);

// Closes the runtime's save store at the end of a run: empty when everything is saved, else the
// line a front end shows the player ("N changes could not be saved to FILE").
std::string CloseGameStore(engine::Runtime& runtime);

}  // namespace game
