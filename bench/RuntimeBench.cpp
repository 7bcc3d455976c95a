/*
 * Measures the runtime's basic costs: a frame, lookups by name and by tag, and spawning the
 * player's template. The frame and lookup benchmarks use a made-up scene of N objects, each with
 * its own name and tag, while the spawn benchmark loads the real content. The made-up scene is
 * stepped once while it is built, so the timed loops start after its start hooks.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "app/session/GameTypes.h"
#include "platform/core/Content.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/core/Runtime.h"

namespace {

// Gives the runtime an Update to call that does no work, so the frame time shows the cost of
// getting to each object.
class Empty : public engine::Component {
public:
    static constexpr const char* TypeName = "BenchEmpty";
    static void Reflect(engine::TypeBuilder<Empty>&) {}
    void Update() override {}
};

std::shared_ptr<const engine::Content> BenchContent() {
    auto registry = game::MakeTypeRegistry();
    // Added to the game's own types in the registry from which the content is built, before any
    // object is given the component.
    registry->Register<Empty>();
    return std::make_shared<engine::Content>(registry);
}

std::unique_ptr<engine::Runtime> Scene(std::size_t objects) {
    auto rt = std::make_unique<engine::Runtime>(BenchContent());
    rt->log().SetEcho(false);
    for (std::size_t i = 0; i < objects; ++i) {
        auto& o = rt->CreateObject("Obj" + std::to_string(i));
        o.SetTag("Tag" + std::to_string(i));
        o.AddComponent<Empty>();
    }
    rt->Step(1.f / 60.f);  // start hooks out of the way
    return rt;
}

// One frame of a scene of N active objects with one empty Update each.
void BM_Frame(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    auto rt = Scene(n);
    for (auto _ : state) rt->Step(1.f / 60.f);
    // Rate and invert together turn object updates per second into seconds per update. 100 frames
    // of 1000 objects are 100,000 updates; if they take 0.002 s, the result is 20 ns.
    state.counters["ns_per_object"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(n),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Frame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_FindByName(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    auto rt = Scene(n);
    std::size_t i = 0;
    for (auto _ : state) {
        // Goes round all the names, so the result does not hang on one object's place in the
        // scene. Building the name is part of the timed work.
        benchmark::DoNotOptimize(rt->Find("Obj" + std::to_string(i % n)));
        ++i;
    }
}
BENCHMARK(BM_FindByName)->Arg(1000)->Arg(10000);

void BM_FindByTag(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    auto rt = Scene(n);
    // The tag of an object from the middle of the creation order, Tag500 for 1000 objects, built
    // once outside the loop.
    const std::string tag = "Tag" + std::to_string(n / 2);
    for (auto _ : state) benchmark::DoNotOptimize(rt->FindWithTag(tag));
}
BENCHMARK(BM_FindByTag)->Arg(1000)->Arg(10000);

// Loading (copying) the player's template and running its start hooks.
void BM_SpawnPlayer(benchmark::State& state) {
    std::vector<engine::ContentError> errors;
    auto content = engine::Content::Load(TOLLIVAR_CONTENT_DIR, game::MakeTypeRegistry(), errors);
    const engine::Template* player = content->FindTemplate("Player");
    if (!player || !errors.empty()) {
        state.SkipWithError("content has errors or no Player template");
        return;
    }
    engine::Runtime rt(content);
    rt.log().SetEcho(false);
    std::vector<engine::GameObject*> made;
    for (auto _ : state) {
        engine::GameObject* o = rt.Instantiate(*player);
        // Runs the start hooks of the new copy inside the timed part without paying for a whole
        // frame.
        rt.RunPendingStarts();
        benchmark::DoNotOptimize(o);
        made.push_back(o);
        // Every 1000 spawns the copies are destroyed with the clock stopped, so the scene does not
        // grow with the iteration count and the clean-up is not charged to spawning. The list is
        // cleared so that no destroyed object is passed to Destroy again.
        if (made.size() == 1000) {
            state.PauseTiming();
            for (auto* m : made) rt.Destroy(m);
            rt.Step(0.f);
            made.clear();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_SpawnPlayer)->Unit(benchmark::kMicrosecond);

}  // namespace
