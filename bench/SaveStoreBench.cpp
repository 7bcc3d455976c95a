#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/Log.h"
#include "platform/store/SqliteSaveStore.h"

namespace {

constexpr int kSets = 10'000;

double Percentile(const std::vector<double>& sorted, double p) {
    size_t rank = static_cast<size_t>(p * static_cast<double>(sorted.size()) + 0.999999);
    return sorted[std::clamp<size_t>(rank, 1, sorted.size()) - 1];
}

// 10,000 sets in a row on a store in a fresh folder, as a long fight writes coins and kills. Each
// set is timed on its own, since the cost that matters is the worst frame, not the mean. The
// argument is the number of distinct keys the sets go round.
// A store in a new temp folder (dir); null, with the benchmark skipped, when that fails.
std::unique_ptr<engine::SqliteSaveStore> OpenFreshStore(benchmark::State& state, std::string& dir,
                                                        engine::Log& log) {
    dir = (std::filesystem::temp_directory_path() / "tollivar-bench-XXXXXX").string();
    if (!::mkdtemp(dir.data())) {
        state.SkipWithError("mkdtemp failed");
        return nullptr;
    }
    log.SetEcho(false);
    auto store = engine::SqliteSaveStore::Open(dir + "/save.db", log);
    if (!store) state.SkipWithError("store did not open");
    return store;
}

void BM_SqliteSetInt(benchmark::State& state) {
    const int distinctKeys = static_cast<int>(state.range(0));
    std::vector<std::string> keys;
    for (int k = 0; k < distinctKeys; ++k) keys.push_back("HighestArcEndless" + std::to_string(k));
    std::vector<double> micros;
    micros.reserve(static_cast<size_t>(kSets) * static_cast<size_t>(state.max_iterations));
    double checkpointMicros = 0;

    for (auto _ : state) {
        std::string dir;
        engine::Log log;
        auto store = OpenFreshStore(state, dir, log);
        if (!store) return;
        for (int i = 0; i < kSets; ++i) {
            auto start = std::chrono::steady_clock::now();
            store->SetInt(keys[static_cast<size_t>(i % distinctKeys)], i);
            auto end = std::chrono::steady_clock::now();
            micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        }
        auto start = std::chrono::steady_clock::now();
        store->Checkpoint();
        checkpointMicros = std::max(
            checkpointMicros,
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        if (!log.Lines().empty()) state.SkipWithError(log.Lines().front().c_str());
        store.reset();
        std::filesystem::remove_all(dir);
    }

    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = Percentile(micros, 0.5);
    state.counters["p99_us"] = Percentile(micros, 0.99);
    state.counters["max_us"] = micros.back();
    state.counters["checkpoint_us"] = checkpointMicros;
    state.SetItemsProcessed(static_cast<int64_t>(micros.size()));
}

// The checkpoint at a scene load after a scene's worth of sets (the argument): it folds the log into
// the file and syncs both, so it is where the disk is waited for.
void BM_SqliteCheckpoint(benchmark::State& state) {
    std::string dir;
    engine::Log log;
    auto store = OpenFreshStore(state, dir, log);
    if (!store) return;
    int value = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < state.range(0); ++i) store->SetInt("Money" + std::to_string(i % 40), ++value);
        state.ResumeTiming();
        store->Checkpoint();
    }
    if (!log.Lines().empty()) state.SkipWithError(log.Lines().front().c_str());
    store.reset();
    std::filesystem::remove_all(dir);
}

BENCHMARK(BM_SqliteSetInt)->Arg(1)->Arg(40)->Arg(kSets)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteCheckpoint)->Arg(100)->Arg(kSets)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
