#pragma once

#include <memory>

namespace engine {
class Content;
}

namespace game {

struct WindowRun;

// `tollivar` in a browser page: the desktop front end in the page's canvas, its frames driven by
// the browser (one per animation frame), its save folder kept in IndexedDB by the page. Returns
// at once; the game goes on after main has returned. The exit code of the start.
int RunWeb(const WindowRun& run, std::shared_ptr<const engine::Content> content);

}  // namespace game
