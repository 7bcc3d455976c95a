// One backend call as the game makes it (probe, form post, reply read) against the local backend
// on loopback.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "BenchBackend.h"
#include "online/API_Response.h"
#include "online/DataBlock.h"
#include "online/Http.h"
#include "platform/net/CurlHttpClient.h"

namespace {

void BM_BackendRoundTrip(benchmark::State& state) {
    bench::BenchBackend server;
    std::string error;
    if (!server.Start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    engine::CurlHttpClient client;
    const std::string url = server.apiUrl();
    // Registered before the loop, so the lookup by name has a user to find and the insert is not
    // timed.
    server.InsertUser(client, "bench");

    std::vector<double> micros;
    for (auto _ : state) {
        // The clock covers the probe, the post and the parsing of the reply, but not the check
        // that follows.
        auto start = std::chrono::steady_clock::now();
        long status = client.GetStatus(url, 3000);
        std::string body = game::Http::Post(
            client, url,
            {{"api_method", "getIDbyName"}, {"api_data", game::DataBlock{"bench", "", ""}.ToJson()}});
        auto response = game::API_Response::Parse(body);
        micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        // The status speaks for the probe alone; the post is judged by its reply, which must parse
        // and carry no error.
        if (status != 200 || !response || response->IsError) {
            state.SkipWithError("backend call failed");
            break;
        }
    }
    // With no samples there is no median to read. Otherwise nth_element puts the middle one in
    // place without a full sort: of 5 samples index 2, the third smallest.
    if (!micros.empty()) {
        std::nth_element(micros.begin(), micros.begin() + micros.size() / 2, micros.end());
        state.counters["median_us"] = micros[micros.size() / 2];
    }
}
BENCHMARK(BM_BackendRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace
