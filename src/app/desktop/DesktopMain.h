#pragma once

#include <memory>

namespace engine {
class Content;
}

namespace game {

struct CommandLine;

// `tollivar` without --headless: the game in a window, or one offscreen screenshot. The exit code.
int RunDesktop(const CommandLine& cl, std::shared_ptr<const engine::Content> content);

}  // namespace game
