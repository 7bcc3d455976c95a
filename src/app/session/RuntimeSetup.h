#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/session/RunOptions.h"

namespace engine {
class Content;
class Runtime;
class SaveStore;
struct Services;
}  // namespace engine

namespace game {

// A runtime of the game on its data folder: the given services, the save store of that folder
// (SQLite), the local ad service, an HTTP client and download clients on libcurl where none are
// given, and the run's settings (data folder, backend URL, ad game id). The caller holds the
// folder's lock. wrapStore, when given, puts a store of its own around the file's (the browser
// build keeps it in IndexedDB).
using StoreWrapper = std::function<std::unique_ptr<engine::SaveStore>(std::unique_ptr<engine::SaveStore>)>;
std::unique_ptr<engine::Runtime> MakeGameRuntime(std::shared_ptr<const engine::Content> content,
                                                 engine::Services services, const RunOptions& options,
                                                 const std::string& dataDir,
                                                 const StoreWrapper& wrapStore = {});

// Closes the runtime's save store at the end of a run: empty when everything is saved, else the
// line a front end shows the player ("N changes could not be saved to FILE").
std::string CloseGameStore(engine::Runtime& runtime);

}  // namespace game
