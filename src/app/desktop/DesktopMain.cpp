#include "app/desktop/DesktopMain.h"

#include <cstdlib>
#include <iostream>

#include "app/desktop/DesktopGame.h"
#include "app/desktop/MixerAudioOutput.h"
#include "app/session/InputStream.h"
#include "app/session/Replay.h"
#include "app/session/RuntimeSetup.h"
#include "app/session/Session.h"
#include "menu/VolumeControl.h"
#include "platform/base/DataDir.h"
#include "platform/core/Content.h"
#include "platform/core/Runtime.h"
#include "platform/urls/RecordingUrlOpener.h"
#include "platform/urls/SystemUrlOpener.h"

namespace game {

namespace {

// Whether a window can be shown. Without a display SDL falls back to drivers that draw nowhere
// (offscreen, KMS/DRM) and the game would run unseen at full cost; a video driver the player
// names in SDL_VIDEODRIVER is tried as asked.
bool HasDisplay() {
#ifdef __EMSCRIPTEN__
    return true;
#else
    for (const char* name : {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
#endif
}

// The window's services: its audio; a screenshot opens no web page and plays nothing.
engine::Services WindowServices(const engine::Content& content, bool offscreen) {
    engine::Services services;
    if (offscreen) {
        services.urls = std::make_unique<engine::RecordingUrlOpener>();
    } else {
        services.urls = std::make_unique<engine::SystemUrlOpener>();
        // Its device opens after the first frame is on screen.
        services.audio = std::make_unique<MixerAudioOutput>(content.clips());
    }
    return services;
}

int Screenshot(engine::Runtime& runtime, const WindowRun& run) {
    std::string error;
    runtime.LoadScene(run.scene);
    runtime.FlushSceneLoad();
    for (long i = 0; i < run.frames; ++i) runtime.Step(1.f / 60.f);
    if (!DesktopGame::RenderPng(runtime, run.window, run.screenshot, error)) {
        std::cerr << "tollivar: screenshot: " << error << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

void ShowInWindow(RunOptions& options) {
    // The window opens with the run's first frame, on the runner's runtime; a run without a
    // display goes on unseen rather than failing its checks.
    if (!HasDisplay()) {
        std::cerr << "tollivar: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); the script runs on "
                     "unseen\n";
        return;
    }
    struct Window {
        std::unique_ptr<DesktopGame> game;
        bool failed = false;
    };
    auto window = std::make_shared<Window>();
    options.afterFrame = [window](InputStream& stream) {
        if (window->failed) return;
        if (!window->game) {
            window->game = std::make_unique<DesktopGame>(stream, DesktopOptions{});
            std::string error;
            if (!window->game->Open(error)) {
                std::cerr << "tollivar: no window (" << error << "); the script runs on unseen\n";
                window->game.reset();
                window->failed = true;
                return;
            }
        }
        window->game->Present();
    };
}

void AddScreenshots(RunOptions& options, int width, int height) {
    DesktopOptions desktop;
    desktop.width = width;
    desktop.height = height;
    options.screenshot = [desktop](engine::Runtime& runtime, const std::string& file, std::string& error) {
        return DesktopGame::RenderPng(runtime, desktop, file, error);
    };
}

int RunDesktop(const WindowRun& run, std::shared_ptr<const engine::Content> content) {
    if (!run.offscreen && !HasDisplay()) {
        std::cerr << "tollivar: no display to open the game's window on (neither DISPLAY nor WAYLAND_DISPLAY "
                     "is set). Without one:\n"
                     "  tollivar --headless --script FILE    run a scenario script\n"
                     "  tollivar --screenshot FILE           render a scene offscreen to a PNG\n"
                     "  scripts/play --demo                  the headless demo\n"
                     "(SDL_VIDEODRIVER=NAME tries that video driver anyway)\n";
        return 1;
    }
    // A screenshot never touches the player's saved game: it runs on a fresh folder of its own.
    const std::string dataDir =
        run.options.dataDir.empty() && !run.offscreen ? engine::DefaultDataDir() : run.options.dataDir;
    if (dataDir.empty() && !run.offscreen) {
        std::cerr
            << "tollivar: no data folder: neither XDG_DATA_HOME nor a home folder is set; use --data-dir\n";
        return 1;
    }
    std::unique_ptr<Session> session;
    try {
        session = std::make_unique<Session>(dataDir);
    } catch (const std::exception& e) {
        std::cerr << "tollivar: " << e.what() << "\n";
        return 1;
    }
    if (const int code = ClaimWindowRun(*session, *content, run.scene)) return code;
    engine::Runtime& runtime = session->Start(content, WindowServices(*content, run.offscreen), run.options);
    VolumeControl::Apply(runtime);
    if (run.offscreen) return Screenshot(runtime, run);

    DesktopGame game(session->stream(), run.window);
    // A recording of the window's play: the seed, the store as it starts, then every input and
    // frame time; it replays with --replay like a scripted run's.
    if (!run.options.record.empty()) session->Record(run.options.seed);
    session->stream().LoadScene(run.scene);
    const int code = game.Run();
    if (!run.options.record.empty()) {
        const std::uint64_t hash = GameStateHash(runtime);
        std::string error;
        if (!session->recorder().Finish(hash, run.options.record, error)) {
            std::cerr << "tollivar: --record: " << error << "\n";
            return 1;
        }
        std::cout << "hash " << HashHex(hash) << "\n";
    }
    if (const std::string unsaved = CloseGameStore(runtime); !unsaved.empty())
        std::cerr << "tollivar: " << unsaved << "; that progress is lost\n";
    return code;
}

}  // namespace game
