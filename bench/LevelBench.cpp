#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "app/session/GameTypes.h"
#include "character/Character.h"
#include "level/EnemySpawner.h"
#include "platform/core/Content.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"

namespace {

std::shared_ptr<const engine::Content> GameContent() {
    static std::shared_ptr<const engine::Content> content = [] {
        std::vector<engine::ContentError> errors;
        auto c = engine::Content::Load(TOLLIVAR_CONTENT_DIR, game::MakeTypeRegistry(), errors);
        return errors.empty() ? c : nullptr;
    }();
    return content;
}

std::unique_ptr<engine::Runtime> Endless(std::uint64_t seed = 1) {
    auto rt = std::make_unique<engine::Runtime>(GameContent(), engine::Services{}, seed);
    rt->log().SetEcho(false);
    rt->LoadScene("ArcEndlessSkeletons");
    rt->FlushSceneLoad();
    rt->Step(1.f / 60.f);
    return rt;
}

// One frame of the endless scene with N enemy characters fighting the player (who cannot die,
// so the fight goes on). The spawners are stopped so that the count stays N.
void BM_EndlessFrame(benchmark::State& state) {
    if (!GameContent()) {
        state.SkipWithError("content has errors");
        return;
    }
    auto rt = Endless();
    for (const auto& o : rt->objects())
        if (auto* spawner = o->GetComponent<game::EnemySpawner>()) spawner->enabled = false;
    engine::GameObject* player = rt->Find("Player");
    auto* hero = player ? player->GetComponent<game::Character>() : nullptr;
    const engine::Template* skeleton = rt->content().FindTemplate("Skeleton1");
    if (!hero || !skeleton) {
        state.SkipWithError("no player or no Skeleton1");
        return;
    }
    hero->setTutorialMode(true);
    const auto n = static_cast<int>(state.range(0));
    const engine::Vec3 at = player->position();
    for (int i = 0; i < n; ++i) {
        // On both sides within the same band whatever N is, so every enemy is in the fight and
        // the per-enemy work does not change with the crowd's size.
        const float dx = (i % 2 ? 1.f : -1.f) * (1.2f + static_cast<float>((i / 2) % 10) * 0.08f);
        rt->Instantiate(*skeleton, {at.x + dx, at.y, 0.f});
    }
    for (int i = 0; i < 60; ++i) rt->Step(1.f / 60.f);  // settle: starts, first swings
    for (auto _ : state) rt->Step(1.f / 60.f);
    state.counters["enemies"] = static_cast<double>(n);
}
BENCHMARK(BM_EndlessFrame)->Arg(50)->Arg(200)->Arg(800)->Unit(benchmark::kMicrosecond);

// The headless runner's speed: ten minutes of game time of an endless run at 60 frames a second.
void BM_EndlessTenMinutes(benchmark::State& state) {
    if (!GameContent()) {
        state.SkipWithError("content has errors");
        return;
    }
    for (auto _ : state) {
        auto rt = Endless();
        // A player who holds the attack key and cannot die, so the run lasts the ten minutes.
        if (auto* p = rt->Find("Player"))
            if (auto* c = p->GetComponent<game::Character>()) c->setTutorialMode(true);
        rt->input().SetKey("A", true);
        for (int i = 0; i < 10 * 60 * 60; ++i) rt->Step(1.f / 60.f);
        int alive = 0;
        for (const auto& o : rt->objects())
            if (auto* c = o->GetComponent<game::Character>(); c && c->enemy) ++alive;
        state.counters["enemies_alive_at_end"] = alive;
        state.counters["objects_at_end"] = static_cast<double>(rt->objects().size());
    }
}
BENCHMARK(BM_EndlessTenMinutes)->Iterations(1)->Unit(benchmark::kMillisecond);

// A scene change to the largest scene of the content (most objects) and its first frame: the old
// copy removed, the new one built, every start hook and one frame run.
void BM_LoadLargestScene(benchmark::State& state) {
    if (!GameContent()) {
        state.SkipWithError("content has errors");
        return;
    }
    std::string largest;
    std::size_t nodes = 0;
    for (const std::string& name : GameContent()->SceneNames())
        if (const engine::Template* t = GameContent()->FindScene(name); t->nodes.size() > nodes) {
            nodes = t->nodes.size();
            largest = name;
        }
    auto rt = std::make_unique<engine::Runtime>(GameContent(), engine::Services{}, 1);
    rt->log().SetEcho(false);
    for (auto _ : state) {
        rt->LoadScene(largest);
        rt->FlushSceneLoad();
        rt->Step(1.f / 60.f);
    }
    state.SetLabel(largest);
    state.counters["objects"] = static_cast<double>(nodes);
}
BENCHMARK(BM_LoadLargestScene)->Unit(benchmark::kMicrosecond);

}  // namespace
