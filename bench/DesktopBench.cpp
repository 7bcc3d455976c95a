// The desktop front end's costs at 1280x720 with SDL's software renderer, offscreen: a frame is
// the runtime's step plus the whole scene and UI drawn.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <memory>

#include "app/GameTypes.h"
#include "character/Character.h"
#include "level/EnemySpawner.h"
#include "platform/core/Content.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/render/Canvas.h"
#include "platform/render/SceneDrawer.h"
#include "platform/render/SdlPainter.h"

namespace {

constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr float kDt = 1.f / 60.f;

std::shared_ptr<const engine::Content> LoadContent() {
    std::vector<engine::ContentError> errors;
    auto c = engine::Content::Load(TOLLIVAR_CONTENT_DIR, game::MakeTypeRegistry(), errors);
    return errors.empty() ? c : nullptr;
}

std::shared_ptr<const engine::Content> GameContent() {
    static std::shared_ptr<const engine::Content> content = LoadContent();
    return content;
}

// An offscreen 1280x720 target with the front end's painter and drawer.
struct Offscreen {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 1280, 720, 32, SDL_PIXELFORMAT_ABGR8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    std::unique_ptr<engine::SdlPainter> painter;
    std::unique_ptr<engine::SceneDrawer> drawer;
    Offscreen() {
        painter = std::make_unique<engine::SdlPainter>(renderer, kFont);
        painter->SetViewport(engine::Canvas::Fit(1280, 720));
        drawer = std::make_unique<engine::SceneDrawer>(*painter);
    }
    ~Offscreen() {
        drawer.reset();
        painter.reset();
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    void Frame(engine::Runtime& rt) {
        rt.Step(kDt);
        drawer->Draw(rt, nullptr, {});
        SDL_RenderPresent(renderer);
    }
};

std::unique_ptr<engine::Runtime> Scene(const char* name) {
    auto rt = std::make_unique<engine::Runtime>(GameContent(), engine::Services{}, 1);
    rt->Log().SetEcho(false);
    rt->LoadScene(name);
    rt->FlushSceneLoad();
    return rt;
}

void BM_MenuFrame(benchmark::State& state) {
    if (!GameContent()) return state.SkipWithError("content has errors");
    auto rt = Scene("MainMenu");
    Offscreen target;
    for (int i = 0; i < 30; ++i) target.Frame(*rt);  // text textures cached, as in play
    for (auto _ : state) target.Frame(*rt);
}
BENCHMARK(BM_MenuFrame)->Unit(benchmark::kMillisecond);

// The endless arena with 200 enemy characters around the player, who cannot die.
void BM_EndlessFrame200(benchmark::State& state) {
    if (!GameContent()) return state.SkipWithError("content has errors");
    auto rt = Scene("ArcEndlessSkeletons");
    rt->Step(kDt);
    for (const auto& o : rt->objects())
        if (auto* spawner = o->GetComponent<game::EnemySpawner>()) spawner->enabled = false;
    engine::GameObject* player = rt->Find("Player");
    auto* hero = player ? player->GetComponent<game::Character>() : nullptr;
    const engine::Template* skeleton = rt->content().FindTemplate("Skeleton1");
    if (!hero || !skeleton) return state.SkipWithError("no player or no Skeleton1");
    hero->setTutorialMode(true);
    const engine::Vec3 at = player->position();
    for (int i = 0; i < 200; ++i) {
        const float dx = (i % 2 ? 1.f : -1.f) * (1.2f + static_cast<float>((i / 2) % 40) * 0.2f);
        rt->Instantiate(*skeleton, {at.x + dx, at.y, 0.f});
    }
    Offscreen target;
    for (int i = 0; i < 60; ++i) target.Frame(*rt);
    for (auto _ : state) target.Frame(*rt);
}
BENCHMARK(BM_EndlessFrame200)->Unit(benchmark::kMillisecond);

// From nothing to the first drawn frame of the menu: content loaded, runtime made, scene started.
void BM_StartToFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        auto content = LoadContent();
        if (!content) return state.SkipWithError("content has errors");
        auto rt = std::make_unique<engine::Runtime>(content, engine::Services{}, 1);
        rt->Log().SetEcho(false);
        rt->LoadScene("MainMenu");
        rt->FlushSceneLoad();
        Offscreen target;
        target.Frame(*rt);
    }
}
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

// Ten minutes of the endless arena, every frame stepped and drawn; the peak resident memory of
// the whole process at the end.
void BM_EndlessTenMinutesDrawn(benchmark::State& state) {
    if (!GameContent()) return state.SkipWithError("content has errors");
    for (auto _ : state) {
        auto rt = Scene("ArcEndlessSkeletons");
        if (auto* p = rt->Find("Player"))
            if (auto* hero = p->GetComponent<game::Character>()) hero->setTutorialMode(true);
        Offscreen target;
        for (int i = 0; i < 60 * 600; ++i) target.Frame(*rt);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_EndlessTenMinutesDrawn)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
