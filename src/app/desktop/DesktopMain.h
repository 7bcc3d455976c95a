#pragma once

#include <memory>

namespace engine {
class Content;
}

namespace game {

struct CommandLine;
struct RunOptions;

// `tollivar` without --headless: the game in a window, or one offscreen screenshot. The exit code.
int RunDesktop(const CommandLine& cl, std::shared_ptr<const engine::Content> content);
// A scripted run shown in the window: every frame the runner steps is drawn there.
void ShowInWindow(RunOptions& options);
// `screenshot FILE` in scripts: the current frame rendered offscreen to a PNG of the window's size.
void AddScreenshots(RunOptions& options, int width = 1280, int height = 720);

}  // namespace game
