#include "app/web/WebMain.h"

#include <emscripten.h>

#include <algorithm>
#include <iostream>
#include <nlohmann/json.hpp>

#include "app/desktop/DesktopGame.h"
#include "app/desktop/DesktopMain.h"
#include "app/desktop/MixerAudioOutput.h"
#include "app/session/RuntimeSetup.h"
#include "app/session/Session.h"
#include "app/web/WebSaveStore.h"
#include "character/Character.h"
#include "level/EnemySpawner.h"
#include "menu/VolumeControl.h"
#include "platform/core/Content.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/urls/SystemUrlOpener.h"

namespace game {

namespace {

constexpr float MaxFrameTime = 0.1f;

// Everything of the running game; it lives as long as the page.
struct WebGame {
    std::unique_ptr<Session> session;
    engine::Runtime* runtime = nullptr;  // the session's
    WebSaveStore* store = nullptr;       // owned by the runtime
    std::unique_ptr<DesktopGame> game;
    double last = 0;
    bool shown = false;
    std::string probe;  // the latest answer to the page's tests
};

// The page's side of a frame: the first drawn frame takes the loading screen away; every frame's
// own time (step and drawing, not the wait for the next) is kept for the benchmark.
EM_JS(void, TollivarFrameDone, (double ms, int first), {
    if (Module.tollivarFrame) Module.tollivarFrame(ms, first);
});

void Frame(void* arg) {
    auto& web = *static_cast<WebGame*>(arg);
    const double now = emscripten_get_now();
    const float dt = std::clamp(static_cast<float>((now - web.last) / 1000.0), 0.f, MaxFrameTime);
    web.last = now;
    web.game->Frame(dt);
    if (web.store) web.store->EndFrame();
    TollivarFrameDone(emscripten_get_now() - now, web.shown ? 0 : 1);
    web.shown = true;
}

}  // namespace

// Called by the page when it is hidden or closed.
extern "C" EMSCRIPTEN_KEEPALIVE void TollivarWebSave(void* arg) {
    auto& web = *static_cast<WebGame*>(arg);
    if (web.store) web.store->Save();
}

// The benchmark's arena: the endless skeleton arena with `count` skeletons around a player who
// cannot die and no spawner adding more, as the desktop benchmark sets it up.
extern "C" EMSCRIPTEN_KEEPALIVE int TollivarWebBenchArena(void* arg, int count) {
    auto& web = *static_cast<WebGame*>(arg);
    engine::Runtime& rt = *web.runtime;
    rt.LoadScene("ArcEndlessSkeletons");
    rt.FlushSceneLoad();
    rt.Step(1.f / 60.f);
    for (const auto& o : rt.objects())
        if (auto* spawner = o->GetComponent<EnemySpawner>()) spawner->enabled = false;
    engine::GameObject* player = rt.Find("Player");
    auto* hero = player ? player->GetComponent<Character>() : nullptr;
    const engine::Template* skeleton = rt.content().FindTemplate("Skeleton1");
    if (!hero || !skeleton) return 0;
    hero->setTutorialMode(true);
    const engine::Vec3 at = player->position();
    for (int i = 0; i < count; ++i) {
        const float dx = (i % 2 ? 1.f : -1.f) * (1.2f + static_cast<float>((i / 2) % 40) * 0.2f);
        rt.Instantiate(*skeleton, {at.x + dx, at.y, 0.f});
    }
    return 1;
}

// What the page's tests look at, as JSON: the scene, the save store, and the named object when
// there is one (its canvas rect, y up, and its image's colour). The text lives until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* TollivarWebProbe(void* arg, const char* name) {
    auto& web = *static_cast<WebGame*>(arg);
    nlohmann::json out;
    engine::Runtime& rt = *web.runtime;
    out["scene"] = rt.sceneName();
    nlohmann::json prefs = nlohmann::json::object();
    for (const auto& e : rt.prefs().All())
        prefs[e.key] = e.type == engine::SaveStore::Type::Int     ? nlohmann::json(e.i)
                       : e.type == engine::SaveStore::Type::Float ? nlohmann::json(e.f)
                                                                  : nlohmann::json(e.text);
    out["prefs"] = prefs;
    if (engine::GameObject* o = name && *name ? rt.Find(name) : nullptr) {
        out["active"] = o->activeInHierarchy();
        if (const auto* rect = o->GetComponent<engine::RectTransform>()) {
            const engine::UiRect r = rect->screenRect();
            out["rect"] = {r.xMin, r.yMin, r.xMax, r.yMax};
        }
        if (const auto* image = o->GetComponent<engine::Image>())
            out["color"] = {image->color.r, image->color.g, image->color.b, image->color.a};
    }
    web.probe = out.dump();
    return web.probe.c_str();
}

EM_JS(void, TollivarWebStarted, (void* web), {
    if (Module.tollivarStarted) Module.tollivarStarted(web);
});

int RunWeb(const WindowRun& run, std::shared_ptr<const engine::Content> content) {
    // The page mounted the save folder (kept in IndexedDB) and passed it as --data-dir.
    auto web = std::make_unique<WebGame>();
    web->session = std::make_unique<Session>(Session::Folder::Given,
                                             run.options.dataDir.empty() ? "/save" : run.options.dataDir);
    if (const int code = ClaimWindowRun(*web->session, *content, run.scene)) return code;
    engine::Services services;
    services.urls = std::make_unique<engine::SystemUrlOpener>();
    try {
        services.audio = std::make_unique<MixerAudioOutput>(content->clips());
    } catch (const std::exception& e) {
        std::cerr << "tollivar: " << e.what() << "; playing without sound\n";
    }
    WebSaveStore** store = &web->store;
    web->runtime = &web->session->Start(content, std::move(services), run.options,
                                        [store](std::unique_ptr<engine::SaveStore> file) {
                                            auto wrapped = std::make_unique<WebSaveStore>(std::move(file));
                                            *store = wrapped.get();
                                            return wrapped;
                                        });
    VolumeControl::Apply(*web->runtime);

    DesktopOptions options = run.window;
    options.fullscreen = false;  // the page places the canvas
    web->game = std::make_unique<DesktopGame>(web->session->stream(), options);
    web->session->stream().LoadScene(run.scene);
    std::string error;
    if (!web->game->Open(error)) {
        std::cerr << "tollivar: " << error << "\n";
        return 1;
    }
    web->last = emscripten_get_now();
    // The page owns the game from here: the browser calls Frame once per animation frame, and
    // nothing ends it but the page going away.
    WebGame* running = web.release();
    TollivarWebStarted(running);
    emscripten_set_main_loop_arg(Frame, running, 0, 0);
    return 0;
}

}  // namespace game
