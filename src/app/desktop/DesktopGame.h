#pragma once

#include <memory>
#include <string>
#include <vector>

namespace engine {
class GameObject;
class Runtime;
}  // namespace engine

namespace game {

class InputStream;

struct DesktopOptions {
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    std::string fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    // For Chinese and Japanese letters (scripts/setup installs the first); missing ones are skipped.
    std::vector<std::string> fallbackFontPaths = {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
                                                  "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"};
};

// The desktop front end: an SDL2 window showing the runtime's scene and UI, fed by keyboard,
// mouse, touch and game controllers, stepping on real frame time.
class DesktopGame {
public:
    // Plays the run of `stream` (its session's, which must outlive the window): what the window
    // takes reaches the game, and any recording, by that one stream.
    DesktopGame(InputStream& stream, DesktopOptions options);
    ~DesktopGame();
    DesktopGame(const DesktopGame&) = delete;
    DesktopGame& operator=(const DesktopGame&) = delete;

    // Opens the window and plays until the player quits; the process exit code.
    int Run();

    // For front ends that drive the frames themselves (a scripted run in the window, tests):
    // opens the window; false with a reason (no display).
    bool Open(std::string& error);
    // Takes the window's events (input, focus, size) and shows the current frame; false once the
    // player has closed the window.
    bool Present();
    // Takes the events, steps the runtime by dt (unless the window is away) and shows the frame.
    bool Frame(float dt);
    // A canvas point (y up, as the UI rects) in window coordinates, for synthesized input.
    void CanvasToWindow(float canvasX, float canvasY, int& windowX, int& windowY) const;
    // The window's size in the same coordinates.
    void WindowSize(int& width, int& height) const;

    // The stream it was given.
    InputStream& stream();

    // Renders the runtime's current frame offscreen (no display needed) to a PNG file of the
    // options' size, with `editing` shown as being typed into (editText, a caret) when given.
    // False with a reason when it could not.
    static bool RenderPng(const engine::Runtime& runtime, const DesktopOptions& options,
                          const std::string& file, std::string& error,
                          const engine::GameObject* editing = nullptr, const std::string& editText = {});

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace game
