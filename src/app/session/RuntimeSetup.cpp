/*
 * Builds the runtime of a run from the given services and defaults for the missing ones, puts the
 * data folder's save file behind it and notes the run's settings. CloseGameStore later takes the
 * folder back from those settings to name the file.
 */
#include "app/session/RuntimeSetup.h"

#include <filesystem>

#include "app/session/AdPlaceholder.h"
#include "platform/ads/LocalAdService.h"
#include "platform/core/Content.h"
#include "platform/core/Runtime.h"
#include "platform/net/HttpClient.h"
#include "platform/store/SqliteSaveStore.h"

namespace game {

namespace {
std::string SaveFile(const std::string& dataDir) {
    return (std::filesystem::path(dataDir) / "save.db").string();
}
}  // namespace

std::unique_ptr<engine::Runtime> MakeGameRuntime(std::shared_ptr<const engine::Content> content,
                                                 engine::Services services, const RunOptions& options,
                                                 const std::string& dataDir, const StoreWrapper& wrapStore) {
    if (!services.ads) services.ads = std::make_unique<engine::LocalAdService>();
    if (!services.http) services.http = engine::MakeHttpClient();
    // A function, not a client: each call makes a new one.
    if (!services.downloadClients) services.downloadClients = [] { return engine::MakeHttpClient(); };
    auto runtime = std::make_unique<engine::Runtime>(std::move(content), std::move(services), options.seed);
    // Opened after the runtime is made, because it reports to the runtime's log.
    std::unique_ptr<engine::SaveStore> store =
        engine::SqliteSaveStore::Open(SaveFile(dataDir), runtime->log());
    if (store && wrapStore) store = wrapStore(std::move(store));
    // With no store from Open or from the wrapper, the runtime keeps the one it was built with.
    if (store) runtime->ReplaceStore(std::move(store));
    runtime->SetSetting("dataDir", dataDir);
    if (!options.backendUrl.empty()) runtime->SetSetting("backendUrl", options.backendUrl);
    if (!options.adGameId.empty()) runtime->SetSetting("adGameId", options.adGameId);
    ShowAdsAsPlaceholder(*runtime);
    return runtime;
}

std::string CloseGameStore(engine::Runtime& runtime) {
    const std::size_t unsaved = runtime.CloseStore();
    if (unsaved == 0) return {};
    return engine::SqliteSaveStore::UnsavedLine(unsaved, SaveFile(runtime.Setting("dataDir")));
}

}  // namespace game
