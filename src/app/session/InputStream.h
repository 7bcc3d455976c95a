#pragma once

#include <string>
#include <vector>

#include "app/session/InputEvent.h"

namespace engine {
class Runtime;
}

namespace game {

class ReplayRecorder;

// The name of the scene that "scene empty" and an empty replay scene load: it names no kind.
inline constexpr const char* EMPTY_SCENE = "Empty";

// The one path by which a front end's input reaches the game. Inputs apply at once (so a check
// right after a click sees it) and count as input of the next frame; Step runs that frame. A
// recorder attached here sees every input and every frame time, whichever front end drives.
class InputStream {
public:
    explicit InputStream(engine::Runtime& runtime) : _runtime(runtime) {}

    InputResult Apply(const InputEvent& event);
    void Apply(const std::vector<InputEvent>& events);
    // The front end loads a scene (a start, a script's "scene"): it is there when this returns;
    // no frame has run yet.
    void LoadScene(const std::string& name);
    void LoadEmptyScene();
    // One frame of `frameTime` seconds of real time.
    void Step(float frameTime);

    void Record(ReplayRecorder* recorder) { _recorder = recorder; }
    ReplayRecorder* recorder() const { return _recorder; }
    engine::Runtime& runtime() const { return _runtime; }

private:
    engine::Runtime& _runtime;
    ReplayRecorder* _recorder = nullptr;
};

}  // namespace game
