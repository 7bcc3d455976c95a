#pragma once

#include <memory>
#include <string>

#include "app/desktop/DesktopGame.h"
#include "app/session/RunOptions.h"

namespace engine {
class Content;
}

namespace game {

// A run in the window (or the browser's canvas) as the command line asks for it.
struct WindowRun {
    RunOptions options;
    std::string scene = "MainMenu";
    DesktopOptions window;
    // One frame rendered offscreen to the PNG `screenshot` after `frames` frames, on a fresh
    // folder unless one is given.
    bool offscreen = false;
    std::string screenshot;
    long frames = 1;
};

// `tollivar` without --headless: the game in a window, or one offscreen screenshot. The exit code.
int RunDesktop(const WindowRun& run, std::shared_ptr<const engine::Content> content);
// A scripted run shown in the window: every frame the runner steps is drawn there.
void ShowInWindow(RunOptions& options);
// `screenshot FILE` in scripts: the current frame rendered offscreen to a PNG of the window's size.
void AddScreenshots(RunOptions& options, int width = 1280, int height = 720);

}  // namespace game
