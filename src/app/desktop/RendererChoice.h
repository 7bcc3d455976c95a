#pragma once

#include <SDL.h>

#include <string>

namespace game {

// What the window's renderer is chosen by: facts learnt without making a GL context, which alone
// costs about a tenth of a second when the driver rasterises on the CPU.
struct RendererSignals {
    std::string namedDriver;    // SDL_RENDER_DRIVER: the user's choice, always kept
    std::string videoDriver;    // SDL's video driver ("x11", "wayland", ...)
    std::string libGlSoftware;  // LIBGL_ALWAYS_SOFTWARE as set, empty when it is not
    // A GPU device node (a DRM render node, NVIDIA's control node): there at all, and one this user
    // may open. An X server opens the node for its clients (DRI3); under Wayland Mesa opens it.
    bool gpuNodePresent = false;
    bool gpuNodeOpenable = false;
};

enum class RendererKind { Accelerated, Software };

// Where OpenGL could only run on Mesa's CPU rasteriser (told to, or with no GPU node it could use on
// a Linux desktop), SDL's own software renderer: it starts sooner and draws this game's frames
// faster there. Anything else keeps the accelerated renderer.
RendererKind ChooseRenderer(const RendererSignals& signals);

// This process's signals: its environment, its device nodes, SDL's video driver (after SDL_Init).
RendererSignals ReadRendererSignals();

// The window's renderer of the chosen kind, the other kind if that fails; null when neither can be
// made (SDL_GetError says why).
SDL_Renderer* CreateWindowRenderer(SDL_Window* window);

}  // namespace game
