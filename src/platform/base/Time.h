#pragma once

#include <cstdint>

namespace engine {

// Frame time and game time. Game time is real time times the time scale.
struct Time {
    float deltaTime = 0.f;          // game seconds of this frame
    float unscaledDeltaTime = 0.f;  // real seconds of this frame
    double time = 0.0;              // game seconds since the run began
    double unscaledTime = 0.0;
    float timeScale = 1.f;
    std::uint64_t frameCount = 0;
};

}  // namespace engine
