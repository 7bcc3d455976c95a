#pragma once

#include <string>

#include "app/session/InputEvent.h"

namespace game {

// Sees what an input stream hands the game, in order: scene loads, inputs and frame times. The
// replay recorder is one; the stream knows nothing else of it.
class InputSink {
public:
    virtual ~InputSink() = default;
    // A scene the front end loads ("" for an empty one).
    virtual void Scene(const std::string& name) = 0;
    virtual void Input(const InputEvent& event) = 0;
    virtual void Frame(float frameTime) = 0;
};

}  // namespace game
