#pragma once

#include <csignal>
#include <cstdint>
#include <functional>
#include <string>

namespace engine {
class Runtime;
}

namespace game {

class InputStream;

// What every front end is told about the run it opens.
struct RunOptions {
    std::string backendBinary;  // tollivar-backend, for "backend local"
    std::string backendUrl;     // initial backend base URL
    std::string adGameId;       // ad service game identifier
    std::string dataDir;        // empty: a fresh temp folder, removed when the runner ends
    std::uint64_t seed = 1;
    // Raised by a signal handler: the run stops before the next frame or command and cleans up.
    const volatile std::sig_atomic_t* stop = nullptr;
    // A front end showing the run: called after every frame with the run's stream (the desktop
    // window draws it and hands what the player does there to the same stream).
    std::function<void(InputStream&)> afterFrame;
    // Renders the current frame to a PNG file for `screenshot FILE`; false with a reason.
    std::function<bool(engine::Runtime&, const std::string&, std::string&)> screenshot;
    std::string record;  // write a replay of the run here
};

}  // namespace game
