#pragma once

#include <string>
#include <vector>

#include "app/session/InputEvent.h"
#include "app/session/InputSink.h"

namespace engine {
class Runtime;
}

namespace game {

// The name of the scene that "scene empty" and an empty replay scene load: it names no kind.
inline constexpr const char* EMPTY_SCENE = "Empty";

// The one path by which a front end's input reaches the game. Inputs apply at once (so a check
// right after a click sees it) and count as input of the next frame; Step runs that frame. A sink
// attached here (a recorder) sees every input and every frame time, whichever front end drives.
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

    void Record(InputSink* sink) { _sink = sink; }
    InputSink* sink() const { return _sink; }
    engine::Runtime& runtime() const { return _runtime; }

private:
    engine::Runtime& _runtime;
    InputSink* _sink = nullptr;
};

}  // namespace game
