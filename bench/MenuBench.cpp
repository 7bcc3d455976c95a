// The menu start of a registered player with the local backend on loopback: the scene load and
// its first frame, which runs the account refresh and the coin upload.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "BenchBackend.h"
#include "app/session/GameTypes.h"
#include "platform/core/Content.h"
#include "platform/core/Runtime.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/store/MemorySaveStore.h"
#include "state/Keys.h"

namespace {

// The content is loaded once, on the first call; null stands for content with errors and is kept
// as well.
std::shared_ptr<const engine::Content> MenuContent() {
    static std::shared_ptr<const engine::Content> content = [] {
        std::vector<engine::ContentError> errors;
        auto c = engine::Content::Load(TOLLIVAR_CONTENT_DIR, game::MakeTypeRegistry(), errors);
        return errors.empty() ? c : nullptr;
    }();
    return content;
}

void BM_MenuStart(benchmark::State& state) {
    if (!MenuContent()) {
        state.SkipWithError("content has errors");
        return;
    }
    bench::BenchBackend server;
    std::string error;
    if (!server.Start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // A client of its own for the registration, so the one handed to the runtime has made no
    // request before the first menu start.
    engine::CurlHttpClient registration;
    server.InsertUser(registration, "bench");

    engine::Services services;
    services.store = std::make_unique<engine::MemorySaveStore>();
    services.http = std::make_unique<engine::CurlHttpClient>();
    engine::Runtime rt(MenuContent(), std::move(services));
    rt.log().SetEcho(false);
    // The setting takes the bare server address, without the path that apiUrl adds.
    rt.SetSetting("backendUrl", server.baseUrl());
    auto& prefs = rt.prefs();
    // These values stand in for a player who has already been through the first start. The name
    // has to match the user inserted above, and all of them must be set before the first scene
    // load.
    prefs.SetInt(game::KEY_SHOW_FIRST_POLICY, 1);
    prefs.SetInt(game::KEY_USERNAME_IS_SET, 1);
    prefs.SetString(game::KEY_USRNM, "bench");
    prefs.SetString(game::KEY_STORE_APP_ID, "bench");
    prefs.SetInt(game::KEY_MONEY, 1234);

    std::vector<double> micros;
    for (auto _ : state) {
        // Emptied every time, because the success line of an earlier iteration would otherwise
        // satisfy the check below even if this upload failed.
        rt.log().Clear();
        const auto start = std::chrono::steady_clock::now();
        rt.LoadScene("MainMenu");
        rt.FlushSceneLoad();
        rt.Step(1.f / 60.f);
        micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        // Looked for right after the single step, so the upload has to be complete within the
        // timed calls. The sample is already stored by then, so a failing start still counts in
        // the median.
        if (!rt.log().Contains("Coins in DB - OK")) {
            state.SkipWithError("the coins did not reach the backend");
            break;
        }
    }
    // The middle sample, which a few slow starts hardly move; for an even count it is the upper of
    // the two middle ones, index 2 of 4.
    if (!micros.empty()) {
        std::nth_element(micros.begin(), micros.begin() + micros.size() / 2, micros.end());
        state.counters["median_us"] = micros[micros.size() / 2];
    }
}
BENCHMARK(BM_MenuStart)->Unit(benchmark::kMicrosecond);

}  // namespace
