// One backend call as the game makes it (probe, form post, reply read) against the local backend
// on loopback.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "BackendServer.h"
#include "online/API_Response.h"
#include "online/BrindleConstants.h"
#include "online/DataBlock.h"
#include "online/Http.h"
#include "platform/net/CurlHttpClient.h"

namespace {

void BM_BackendRoundTrip(benchmark::State& state) {
    std::string dir = (std::filesystem::temp_directory_path() / "tollivar-bench-XXXXXX").string();
    if (!mkdtemp(dir.data())) {
        state.SkipWithError("mkdtemp failed");
        return;
    }
    {
        backend::BackendOptions options;
        options.dbPath = dir + "/backend.db";
        backend::BackendServer server(options);
        std::string error;
        if (!server.Start(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        engine::CurlHttpClient client;
        const std::string url = server.baseUrl() + "/Apps/" + game::BrindleConstants::GAME_NAME + "/api.php";
        game::Http::Post(
            client, url,
            {{"api_method", "insertUser"}, {"api_data", game::DataBlock{"bench", "", ""}.ToJson()}});

        std::vector<double> micros;
        for (auto _ : state) {
            auto start = std::chrono::steady_clock::now();
            long status = client.GetStatus(url, 3000);
            std::string body = game::Http::Post(
                client, url,
                {{"api_method", "getIDbyName"}, {"api_data", game::DataBlock{"bench", "", ""}.ToJson()}});
            auto response = game::API_Response::Parse(body);
            micros.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
            if (status != 200 || !response || response->IsError) {
                state.SkipWithError("backend call failed");
                break;
            }
        }
        if (!micros.empty()) {
            std::nth_element(micros.begin(), micros.begin() + micros.size() / 2, micros.end());
            state.counters["median_us"] = micros[micros.size() / 2];
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}
BENCHMARK(BM_BackendRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace
