/*
 * Times the bot's side of the game in two ways: whole careers played against a backend, and the
 * playback of a recorded fight. Both take their content from one shared loader whose null result
 * they turn into a skip. The replay benchmark records its file once before the timed loop, then
 * each iteration plays that file in a new runner, so the cost of making the recording stays out of
 * the measurement.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>

#include "app/bot/AutoPlayer.h"
#include "app/bot/Autoplay.h"
#include "app/bot/Career.h"
#include "app/script/ScenarioRunner.h"
#include "app/session/GameTypes.h"
#include "app/session/InputStream.h"
#include "app/session/Replay.h"
#include "platform/core/Content.h"
#include "platform/core/Runtime.h"

namespace {

namespace fs = std::filesystem;

// Loaded on the first call and shared afterwards; a load with errors is kept too, as null, and is
// not tried again.
std::shared_ptr<const engine::Content> BotContent() {
    static std::shared_ptr<const engine::Content> content = [] {
        std::vector<engine::ContentError> errors;
        auto c = engine::Content::Load(TOLLIVAR_CONTENT_DIR, game::MakeTypeRegistry(), errors);
        return errors.empty() ? std::shared_ptr<const engine::Content>(c) : nullptr;
    }();
    return content;
}

// The bot's career through the ten world-tour stages of skeletons from a fresh store, through
// the menu (consent, name, tutorial, shop), with the local backend it starts; wall time.
void BM_CareerTenStages(benchmark::State& state) {
    if (!BotContent()) return state.SkipWithError("content has errors");
    for (auto _ : state) {
        game::CareerOptions options;
        options.backendBinary = TOLLIVAR_BACKEND_BIN;
        game::Career career(BotContent(), options);
        std::ostringstream out;
        std::string error;
        // A run that returns true but leaves the career unfinished also counts as a failure, so a
        // career cut short is not reported as a fast one.
        if (!career.Run(out, error) || !career.finished())
            return state.SkipWithError(("career: " + error).c_str());
        // Overwritten on every iteration, so the report shows the last career's count.
        state.counters["fights"] = static_cast<double>(career.results().size());
    }
}
BENCHMARK(BM_CareerTenStages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Playing back ten minutes of game time: the bot fighting an endless arena with a player who
// cannot die, recorded once, then replayed through the runner as `--replay` does.
void BM_ReplayTenMinutes(benchmark::State& state) {
    if (!BotContent()) return state.SkipWithError("content has errors");
    std::string dir = (fs::temp_directory_path() / "tollivar-bench-XXXXXX").string();
    if (!mkdtemp(dir.data())) return state.SkipWithError("no temp folder");
    const std::string file = (fs::path(dir) / "ten-minutes.rpl").string();
    {
        engine::Runtime rt(BotContent(), {}, 1);
        rt.log().SetEcho(false);
        game::ReplayRecorder recorder;
        // The recorder gets the same seed, 1, as the runtime above, so the recording describes the
        // run that is really played.
        recorder.Begin(1, {});
        game::InputStream stream(rt);
        stream.Record(&recorder);
        stream.LoadScene("ArcEndlessSkeletons");
        stream.Step(1.f / 60.f);
        const std::vector<std::string> immortal = {"call", "Player", "Character", "setTutorialMode", "true"};
        // The call is both written to the recording and carried out on the live runtime. Without
        // the recorded copy, playback would lack the change that keeps the player alive.
        recorder.Script(immortal);
        rt.CallOperation(*rt.Find("Player")->GetComponent("Character"), "setTutorialMode",
                         engine::Value::Bool(true));
        game::AutoPlayer bot(1);
        // 600 seconds in steps of 1/60 come to 36,000 frames.
        game::PlayFight(stream, bot, 1.f / 60.f, 600.0);
        std::string error;
        // The hash of the end state goes into the file, so it must be taken while this runtime
        // still stands as the fight left it.
        if (!recorder.Finish(game::GameStateHash(rt), file, error)) return state.SkipWithError(error.c_str());
    }
    for (auto _ : state) {
        std::ostringstream out;
        game::ScenarioRunner runner(BotContent(), {}, out);
        runner.runtime().log().SetEcho(false);
        if (!runner.RunReplay(file)) return state.SkipWithError(("replay: " + out.str()).c_str());
    }
    state.counters["file_kb"] = static_cast<double>(fs::file_size(file)) / 1024.0;
    std::error_code ec;
    fs::remove_all(dir, ec);
}
BENCHMARK(BM_ReplayTenMinutes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
