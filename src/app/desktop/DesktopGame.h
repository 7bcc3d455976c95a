#pragma once

#include <memory>
#include <string>

namespace engine {
class Runtime;
}

namespace game {

struct DesktopOptions {
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    std::string fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
};

// The desktop front end: an SDL2 window showing the runtime's scene and UI, fed by keyboard,
// mouse, touch and game controllers, stepping on real frame time.
class DesktopGame {
public:
    DesktopGame(engine::Runtime& runtime, DesktopOptions options);
    ~DesktopGame();
    DesktopGame(const DesktopGame&) = delete;
    DesktopGame& operator=(const DesktopGame&) = delete;

    // Opens the window and plays until the player quits; the process exit code.
    int Run();

    // Steps `frames` frames of frameTime each and renders the last one offscreen (no display
    // needed) to a PNG file. False with a reason when it could not.
    static bool Screenshot(engine::Runtime& runtime, const DesktopOptions& options, int frames,
                           float frameTime, const std::string& file, std::string& error);

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace game
