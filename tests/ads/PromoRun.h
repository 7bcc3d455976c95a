/*
 * Builds a runtime that talks real HTTP to the given backend, with link openings recorded instead
 * of carried out. Start must come first: it creates the runtime that the other methods and
 * accessors use, and a further Start replaces it, so references from the run before dangle. The
 * save folder outlives the runs, which is how state passes from one to the next.
 */
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "platform/core/Content.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/net/BackgroundDownloader.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/store/SqliteSaveStore.h"
#include "platform/urls/RecordingUrlOpener.h"
#include "support/TempDir.h"
#include "support/TestRuntime.h"

namespace game {

// Runs of the game against one save folder: each run is a fresh runtime on the saved store whose
// empty scene gets the backend client and the promotion counter, as the menu's start would.
class PromoRun {
public:
    explicit PromoRun(std::string backendUrl) : _backendUrl(std::move(backendUrl)) {}

    engine::Runtime& Start(bool consent = true, bool registered = true) {
        // Ends the previous run before the new runtime is built; the assignment below would
        // otherwise construct the second while the first still lives.
        _rt.reset();
        engine::Services services;
        services.http = std::make_unique<engine::CurlHttpClient>();
        services.downloadClients = [] { return std::make_unique<engine::CurlHttpClient>(); };
        auto urls = std::make_unique<engine::RecordingUrlOpener>();
        // Kept before ownership moves into the services; it is valid until the next Start.
        _urls = urls.get();
        services.urls = std::move(urls);
        _rt = std::make_unique<engine::Runtime>(testing_support::GameContent(), std::move(services), ++_seed);
        _rt->log().SetEcho(false);
        _rt->ReplaceStore(engine::SqliteSaveStore::Open(_dir.File("save.db"), _rt->log()));
        _rt->SetSetting("dataDir", _dir.path());
        _rt->SetSetting("backendUrl", _backendUrl);
        // Written after the store is replaced, so both flags land in save.db and override what an
        // earlier run left there; false stores 0 and does not remove the key.
        _rt->prefs().SetInt("ShowFirstPolicy", consent ? 1 : 0);
        _rt->prefs().SetInt("UsernameIsSet", registered ? 1 : 0);
        _rt->LoadEmptyScene("Menu");
        Spawn("DBHandler");
        Spawn("CrossPromo");
        _rt->RunPendingStarts();
        Settle();
        return *_rt;
    }

    // Frames until no download is in flight (a wall-clock guard stops a hung transfer).
    void Settle() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (_rt->downloads().inFlight() > 0 && std::chrono::steady_clock::now() < deadline) {
            _rt->Step(1.f / 60.f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Runs even when nothing was in flight, so a Settle advances at least one frame.
        _rt->Step(1.f / 60.f);
    }

    engine::GameObject* Spawn(const std::string& name) {
        return _rt->Instantiate(*_rt->content().FindTemplate(name));
    }

    engine::Runtime& rt() { return *_rt; }
    engine::RecordingUrlOpener& urls() { return *_urls; }
    const tests::TempDir& dir() const { return _dir; }
    bool PopupOpen() const { return _rt->Find("CrossPromoPopup") != nullptr; }

private:
    std::string _backendUrl;
    tests::TempDir _dir;
    // Declared after _dir and therefore destroyed before it: the open store closes before its
    // folder goes.
    std::unique_ptr<engine::Runtime> _rt;
    engine::RecordingUrlOpener* _urls = nullptr;
    std::uint64_t _seed = 0;
};

}  // namespace game
