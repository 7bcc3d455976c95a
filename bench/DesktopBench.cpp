// The desktop front end's costs at 1280x720 with SDL's software renderer, offscreen: a frame is
// the runtime's step plus the whole scene and UI drawn.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <memory>
#include <vector>

#include "app/session/GameTypes.h"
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
        painter->SetSoftwareTarget(surface);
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
    rt->log().SetEcho(false);
    rt->LoadScene(name);
    rt->FlushSceneLoad();
    return rt;
}

// The cache's hits over the timed frames and what the painter keeps.
struct CacheCounting {
    const Offscreen& target;
    engine::SceneDrawer::CacheCounters start;
    explicit CacheCounting(const Offscreen& t) : target(t), start(t.drawer->cacheCounters()) {}
    void Report(benchmark::State& state) const {
        const auto now = target.drawer->cacheCounters();
        const double hits = static_cast<double>(now.hits - start.hits);
        const double misses = static_cast<double>(now.misses - start.misses);
        state.counters["hit_rate"] = hits + misses > 0. ? hits / (hits + misses) : 0.;
        const auto kept = target.painter->keptCounters();
        state.counters["kept_pictures"] = static_cast<double>(kept.pictures);
        state.counters["kept_MiB"] = static_cast<double>(kept.bytes) / (1 << 20);
    }
};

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
    const CacheCounting counting(target);
    for (auto _ : state) target.Frame(*rt);
    counting.Report(state);
}
BENCHMARK(BM_EndlessFrame200)->Unit(benchmark::kMillisecond);

// The same arena with no enemy: the backdrop, the player and the HUD.
void BM_EmptyArenaFrame(benchmark::State& state) {
    if (!GameContent()) return state.SkipWithError("content has errors");
    auto rt = Scene("ArcEndlessSkeletons");
    rt->Step(kDt);
    for (const auto& o : rt->objects())
        if (auto* spawner = o->GetComponent<game::EnemySpawner>()) spawner->enabled = false;
    if (engine::GameObject* player = rt->Find("Player"))
        if (auto* hero = player->GetComponent<game::Character>()) hero->setTutorialMode(true);
    Offscreen target;
    for (int i = 0; i < 60; ++i) target.Frame(*rt);
    const CacheCounting counting(target);
    for (auto _ : state) target.Frame(*rt);
    counting.Report(state);
}
BENCHMARK(BM_EmptyArenaFrame)->Unit(benchmark::kMillisecond);

// The floor the drawn frame is measured against: as many pixels as a steady 200-enemy frame
// covers, drawn as blended 64x64 texture copies (876 of them) on the same software target.
void BM_BlitFloor(benchmark::State& state) {
    constexpr int Side = 64, Copies = 876;
    Offscreen target;
    SDL_Texture* texture =
        SDL_CreateTexture(target.renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, Side, Side);
    std::vector<Uint32> pixels(Side * Side);
    // Translucent round the edge and opaque inside, as a figure's picture is.
    for (int y = 0; y < Side; ++y)
        for (int x = 0; x < Side; ++x) {
            const bool edge = x < 4 || y < 4 || x >= Side - 4 || y >= Side - 4;
            pixels[y * Side + x] = (edge ? 0x80000000u : 0xff000000u) | static_cast<Uint32>(x * 4 + y * 1024);
        }
    SDL_UpdateTexture(texture, nullptr, pixels.data(), Side * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    for (auto _ : state) {
        SDL_SetRenderDrawColor(target.renderer, 90, 140, 200, 255);
        SDL_RenderClear(target.renderer);
        for (int i = 0; i < Copies; ++i) {
            const SDL_Rect dst{(i * 37) % (1280 - Side), (i * 53) % (720 - Side), Side, Side};
            SDL_RenderCopy(target.renderer, texture, nullptr, &dst);
        }
        SDL_RenderPresent(target.renderer);
    }
    SDL_DestroyTexture(texture);
}
BENCHMARK(BM_BlitFloor)->Unit(benchmark::kMillisecond);

// From nothing to the first drawn frame of the menu: content loaded, runtime made, scene started.
void BM_StartToFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        auto content = LoadContent();
        if (!content) return state.SkipWithError("content has errors");
        auto rt = std::make_unique<engine::Runtime>(content, engine::Services{}, 1);
        rt->log().SetEcho(false);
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
