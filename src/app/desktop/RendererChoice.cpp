#include "app/desktop/RendererChoice.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>

#if defined(__linux__)
#include <dirent.h>
#include <unistd.h>

#include <cstring>
#endif

namespace game {

namespace {

// Mesa reads the variable as a boolean whose words for true are these.
bool TurnedOn(std::string value) {
    std::transform(value.begin(), value.end(), value.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    constexpr std::array<const char*, 4> kOn = {"1", "true", "y", "yes"};
    return std::any_of(kOn.begin(), kOn.end(), [&](const char* on) { return value == on; });
}

#if defined(__linux__)
void FindGpuNodes(RendererSignals& s) {
    auto note = [&](const std::string& path) {
        s.gpuNodePresent = true;
        if (access(path.c_str(), R_OK | W_OK) == 0) s.gpuNodeOpenable = true;
    };
    if (access("/dev/nvidiactl", F_OK) == 0) note("/dev/nvidiactl");
    DIR* dir = opendir("/dev/dri");
    if (!dir) return;
    while (const dirent* entry = readdir(dir))
        if (std::strncmp(entry->d_name, "renderD", 7) == 0) note(std::string("/dev/dri/") + entry->d_name);
    closedir(dir);
}
#endif

SDL_Renderer* Create(SDL_Window* window, RendererKind kind) {
    if (kind == RendererKind::Accelerated)
        return SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    // The window's pixels as plain memory: by default SDL would put them in an OpenGL texture,
    // paying for the context this choice avoids. A value the user set stays.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
}

}  // namespace

RendererKind ChooseRenderer(const RendererSignals& signals) {
    if (!signals.namedDriver.empty()) return RendererKind::Accelerated;  // SDL follows the name
    // Only there do the device nodes tell what OpenGL would run on.
    if (signals.videoDriver != "x11" && signals.videoDriver != "wayland") return RendererKind::Accelerated;
    if (TurnedOn(signals.libGlSoftware)) return RendererKind::Software;
    const bool usable = signals.videoDriver == "x11" ? signals.gpuNodePresent : signals.gpuNodeOpenable;
    return usable ? RendererKind::Accelerated : RendererKind::Software;
}

RendererSignals ReadRendererSignals() {
    RendererSignals s;
    const char* named = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    s.namedDriver = named ? named : "";
    const char* video = SDL_GetCurrentVideoDriver();
    s.videoDriver = video ? video : "";
#if defined(__linux__)
    if (const char* forced = std::getenv("LIBGL_ALWAYS_SOFTWARE")) s.libGlSoftware = forced;
    FindGpuNodes(s);
#else
    // Nothing here tells: keep the accelerated renderer.
    s.gpuNodePresent = s.gpuNodeOpenable = true;
#endif
    return s;
}

SDL_Renderer* CreateWindowRenderer(SDL_Window* window) {
    const RendererKind kind = ChooseRenderer(ReadRendererSignals());
    if (SDL_Renderer* r = Create(window, kind)) return r;
    return Create(window,
                  kind == RendererKind::Software ? RendererKind::Accelerated : RendererKind::Software);
}

}  // namespace game
